#pragma once
// Check-in at the door of a house that sells consumption cards. For each arriving customer the
// operator types the card's number, chooses a check-in type (entry ticket and its price,
// minimum consumption, consumption limit, default sex, the user groups that may apply it) and
// finds the customer by code, telephone or name, or types a new one. OK opens the card's tab
// with the type and the customer, stores the customer (a new one gets his code here) and puts
// the entry ticket on the tab as its first round: all of it in one transaction, or nothing.
// The dialog stays open for the next customer. A type outside the logged-in user's groups
// needs an authorising user of one of its groups, with his password and a reason, which the
// tab keeps as its memo. The open tabs of a card are kept one by the database's unique index:
// two doors checking in one card at once leave one tab, and the other door is told so.

#include "shell/fmDT.h"

#include <memory>

class QLabel;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TQuery;
namespace FuncoesGrava {
struct TInfoLancamento;
}
namespace FuncoesInfo {
struct TInfoAtendimento;
struct TInfoCheckIn;
}

namespace fmDSPreVendasCheckIn {

// Shows the dialog modally. True when at least one check-in was confirmed; Lancamento is then
// the last tab opened.
bool CheckIn(qint32 &Lancamento);

// A customer typed as a number: 7 to 12 characters, else "Perdão, '<text>' não é um número de
// telefone válido."; blanks become "-", and a number without "-" gets one before its last four
// characters ("33334444" becomes "3333-4444").
void SubVerificaTelefone(QString &Texto);

} // namespace fmDSPreVendasCheckIn

class T_fmDSPreVendasCheckIn : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasCheckIn(QWidget *parent = nullptr);
    ~T_fmDSPreVendasCheckIn() override;

    // The last tab this dialog opened (0 before the first check-in).
    qint32 Lancamento = 0;

    TDBEdit *edAtendimento;
    TDBEdit *edCheckIn;
    TDBLookupComboBox *lcCheckIn;
    TDBEdit *edIngresso;
    TDBEdit *edIngresso_Descricao;
    TDBEdit *edIngresso_Preco;
    TDBEdit *edConsumacao;
    TDBEdit *edCredito;
    TDBEdit *edCodigo;
    TDBEdit *edNome;
    TDBCheckBox *ckAtivo;
    TDBEdit *edTelefones;
    TDBLookupComboBox *lcSexo;
    TDBEdit *edUsuario;
    TDBEdit *edSenha;
    TDBEdit *edMotivo;
    QLabel *lbDetalhamento;
    QLabel *lbCliente;
    TQuery *qeCheckIns;

    // The groups of a user (bit n for group n, 0 to 30) from his enabled memberships.
    static quint32 GruposDoUsuario(const QString &Codigo);

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;

private:
    void atendimentoValidate(TField *Campo);
    void checkInChange(TField *Campo);
    void clienteSetText(TField *Campo, const QString &Texto);
    void dadosChange(TField *Campo);
    // Whether the chosen type lies outside the logged-in user's groups.
    bool pedeAutorizacao() const;
    void verificaAutorizacao(TDataSet *d);
    void verificaClienteNasVendasPendentes(TDataSet *d);
    void grava(TDataSet *d);

    std::unique_ptr<FuncoesInfo::TInfoAtendimento> atendimento_;
    std::unique_ptr<FuncoesInfo::TInfoCheckIn> tipo_;
    bool mudando_ = false;
};
