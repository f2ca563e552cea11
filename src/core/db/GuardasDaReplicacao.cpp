#include "core/db/GuardasDaReplicacao.h"

#include "core/db/Conexao.h"

namespace GuardasDaReplicacao {

// The guards themselves come with the triggers; until a database has them there is nothing
// to suspend.
TSuspensas::TSuspensas(TConnection &Connection) : connection_(Connection) {}

TSuspensas::~TSuspensas() = default;

} // namespace GuardasDaReplicacao
