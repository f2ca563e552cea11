#pragma once
// fmDBSimples: the family of small registers that keep the shared reference tables (sectors,
// banks, holidays, payment forms...). They are maintained at the head office only: in a
// branch database the form is read-only, unless the register says otherwise (postal codes).
// Every row is stamped with DataDaInclusão and DataDeEdição, Status starts at 0 and keeps a
// typed zero, and after a post the cached look-up of the table, when it has one, is emptied
// here and on every running workstation (station message 100).
//
// A register declares its fields (Campo) and puts its controls in Layout, a form layout on the
// register page, through Linha.

#include "core/db/FieldTypes.h"
#include "shell/DBControls.h"
#include "shell/fmDB.h"

#include "core/values/FuncoesVariantes.h"

#include <QtCore/QList>
#include <QtCore/QVariant>
#include <QtWidgets/QFormLayout>
#include <span>
#include <utility>

class QLabel;
class TDBLookupComboBox;
class TDataSource;

namespace fmDBSimples {
// A fixed list of values and their captions for a lookup combo: an in-memory table of
// "Código" (the value, of the given type) and "Descrição", owned by dono. Its source is kept
// out of the form's counted opening and closing: the rows exist only in memory.
TDataSource *ListaFixa(QObject *dono, const QList<std::pair<QVariant, QString>> &itens,
                       TFieldType tipo = TFieldType::Integer);
TDataSource *ListaFixa(QObject *dono, std::span<const Funcoes::TInfoDesc> itens);
// A lookup combo on DataField choosing from lista.
void LigaLista(TDBLookupComboBox *combo, TDataSource *dados, const QString &campo, TDataSource *lista,
               const QString &chave = QStringLiteral("Código"), const QString &mostra = QStringLiteral("Descrição"));
// Each row of a look-up on a list of the sales data module shows the icon of its kind
// (dmVendas::TIconeDaLista); nothing without the data module.
void IconesDaLista(TDBLookupComboBox *combo, TDataSource *lista, int icone);
} // namespace fmDBSimples

class T_fmDBSimples : public T_fmDB {
    Q_OBJECT
public:
    // Cache: the table number of the cached look-up emptied after a post (0 for none).
    T_fmDBSimples(QWidget *parent, const QString &tabela, const QString &titulo, int cache = 0);
    ~T_fmDBSimples() override;

    // The table's cache number (0: none).
    int Cache() const { return cache_; }

    // Declares a data field of tbDados (its type and size come from the table when it opens).
    TField *Campo(const QString &nome, TFieldType tipo, int tamanho = 0);
    TField *Campo(const char *nome, TFieldType tipo, int tamanho = 0) { return Campo(QString::fromUtf8(nome), tipo, tamanho); }
    TField *Field(const char *nome) const;
    // The Código key that the operator types (never numbered), right-aligned in three
    // positions, as sectors, categories, customer types and payment forms have.
    TField *ChaveDigitada();

    // The controls of the register page, one row each: a caption with its mnemonic (the
    // caption's label takes the control as buddy) and the control, named objectName.
    QFormLayout *Layout;
    template <typename W> W *Linha(const QString &rotulo, W *controle, const char *objectName)
    {
        controle->setObjectName(QString::fromLatin1(objectName));
        addLinha(rotulo, controle);
        return controle;
    }
    // A control bound to a field of the table, on a row with its caption.
    template <typename W> W *Ligado(const QString &rotulo, W *controle, const char *objectName, const char *campo)
    {
        Linha(rotulo, controle, objectName);
        controle->SetDataSource(dsDados);
        controle->SetDataField(QString::fromUtf8(campo));
        return controle;
    }
    // A check box bound to a Boolean field, on a row of its own.
    TDBCheckBox *Caixa(const QString &texto, const char *objectName, const char *campo);
    // A look-up combo on a field choosing from lista (its Código, showing Descrição).
    TDBLookupComboBox *Lista(const QString &rotulo, const char *objectName, const char *campo, TDataSource *lista);
    // A control on a row of its own, without caption.
    template <typename W> W *Linha(W *controle, const char *objectName)
    {
        controle->setObjectName(QString::fromLatin1(objectName));
        Layout->addRow(controle);
        return controle;
    }
    // The caption of a control added by Linha (nullptr when it has none).
    QLabel *Rotulo(QWidget *controle) const;

    // A row is being edited or inserted, outside search mode: the moment dependent boxes
    // may be changed.
    bool Editando() const;

protected:
    // Postal codes are kept in every database; the other tables only at the head office.
    bool EditavelNaFilial = false;
    // The reference tables' registers work from their shortcuts alone: only the result
    // centres and the registers of other subsystems (branches, computers) show the tool bar,
    // and with it the analysis in a spreadsheet ("Planilha"). The index combo is the result
    // centres' only.
    bool MostraFerramentas = false;
    bool MostraIndice = false;
    // The table has a Favorito flag that only one row may hold: posting a favourite clears
    // the others, in the same transaction as the row and only once the row is written.
    bool Favoritos = false;

    void FormCreate() override;
    void FormShow() override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void tbDadosAfterPost(TDataSet *DataSet) override;
    // What a register writes together with its row (an audit row, companion rows): called
    // inside the row's transaction, once the row's own statement has run; raising rolls both
    // back.
    virtual void GravaJunto(TDataSet *DataSet) {}

private:
    void addLinha(const QString &rotulo, QWidget *controle);
    int cache_;
};
