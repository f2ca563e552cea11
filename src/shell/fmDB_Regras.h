#pragma once
// fmDB_Regras: the rule editor, which user groups (codes 1 to 30 of Regras) may use a record.

namespace fmDB_Regras {
// Shows the editor for Rules; true and the new bit set when confirmed, false and Rules
// unchanged when cancelled.
bool Regras(int &Rules);
} // namespace fmDB_Regras
