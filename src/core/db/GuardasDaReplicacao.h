#pragma once
// GuardasDaReplicacao: the triggers that keep a replica's rows inside its own key ranges and
// unit, and the one way around them. The import of a package and the creation of a replica
// write rows the guards would refuse (other units' rows, the head office's registers); they do
// so inside their own transaction, with the guards suspended for that transaction only.

class TConnection;

namespace GuardasDaReplicacao {

// Suspends the guards on Connection while it lives. Must be made inside a transaction of that
// connection: the suspension ends with the transaction at the latest, so a failure that skips
// the destructor never leaves the guards off.
class TSuspensas {
public:
    explicit TSuspensas(TConnection &Connection);
    ~TSuspensas();
    TSuspensas(const TSuspensas &) = delete;
    TSuspensas &operator=(const TSuspensas &) = delete;

private:
    TConnection &connection_;
};

} // namespace GuardasDaReplicacao
