#pragma once
// FuncoesBusca: what an operator types into a code field, turned into a record key, and the
// field handlers and checks that several business forms share. A product is found by code,
// bar code, scale label, supplier reference, description or "quantity*code"; a customer by
// code, CPF, telephone or name; a supplier by code or name; each handler writes its field and
// the neighbouring fields of the row (description, units, price, quantity, stock balance) and
// opens the lookup dialog when the text is ambiguous. A postal code (CEP) or a street pattern
// typed into an address fills the row's address fields from the postal-code table; a new
// postal code of a saved address joins that table at the head office; a cheque's CMC-7 line
// fills its bank fields; a document already used by other accounts is warned about; launch
// and report dates older than the site allows are refused; a customer's password is checked.
//
// The routines run on the user-interface thread. What lives above this layer (the lookup
// dialog, the field a window control edits, focusing a control, the data module's code
// handlers, the CMC-7 split of the collections module, password hashing) is reached through
// the hooks below, which the program sets once at start-up.

#include "core/db/DataSet.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <functional>

class QObject;
class TField;

namespace FuncoesInfo {
struct TInfoFavorecido;
}
namespace FuncoesGrava {
struct TInfoConta;
struct TInfoLancamento;
}

namespace FuncoesBusca {

// ---- hooks the program sets

// The lookup dialog on Table searching SearchField for Text: the ResultFields (";"-separated)
// of the row chosen, as a list (a single value for one field); Null when cancelled or none.
// DisplayFields are the columns shown, Labels their captions (each optionally followed by ":"
// and a double-quoted list of DW=width and DF=format), Filter an extra SQL condition, and
// FormClass the class name of the register that adds or edits rows ("" for none).
inline std::function<QVariant(QObject *Control, const QString &Table, const QString &SearchField, const QString &Text,
                              const QString &ResultFields, const QString &DisplayFields, const QString &Labels,
                              const QString &Filter, const QString &FormClass)>
    LookupDialog;
// The dataset field a window control edits; nullptr for none.
inline std::function<TField *(QObject *Control)> FieldForControl;
// The sales data module's code handlers, given by SetFieldCliente and SetFieldFornecedor to
// a field that has none of its own.
inline TFieldSetTextEvent ModuloClienteSetText;
inline TFieldGetTextEvent ModuloClienteGetText;
inline TFieldSetTextEvent ModuloFornecedorSetText;
inline TFieldGetTextEvent ModuloFornecedorGetText;
// Brings a window control to the front (its tab page too) and focuses it.
inline std::function<void(QObject *Control)> FocusControl;
// Splits a CMC-7 line (see SetTextCMC7); Linha comes back in its 34-character form.
inline std::function<bool(QString &Linha, quint16 &Banco, quint16 &Agencia, QString &Compensacao, QString &DVCheque,
                          quint32 &Cheque, QString &DVConta, quint32 &Conta)>
    CMC7Campos2;
// Whether a typed password matches a stored value (a salted hash, or an old scrambled value),
// exactly; and, once accepted, the value to store in its place (empty: none).
inline std::function<bool(const QString &Senha, const QString &Armazenada)> VerificaSenha;
inline std::function<QString(const QString &Senha, const QString &Armazenada)> SenhaAtualizada;

// ---- products

// The purposes of a product entry: they decide the checks and the neighbouring fields.
enum TFinalidade : quint8 {
    fiDescricao = 0,      // only code and description
    fiCompra = 1,
    fiVenda = 2,
    fiEntrada = 3,
    fiSaida = 4,
    fiTransferencia = 5,
    fiFabricacao = 6,
    fiBeneficiamento = 7,
    fiBalanco = 8,        // stock count or inventory
    fiCotacao = 9,
};
// The register class the product lookup offers for new products.
inline const QString ClasseDosProdutos = QStringLiteral("T_fmCNProdutos");
inline const QString ClasseDosClientes = QStringLiteral("T_fmCNFavorecidosClientes_DL");
inline const QString ClasseDosFornecedores = QStringLiteral("T_fmCNFavorecidosFornecedores");

// OnSetText of a product field of a parameter dialog: ProdutoSetText2 with purpose 0, the
// produced flag 1, price level 0, checks on, no stock unit or sector. Descricao is not used.
void ProdutoSetText(TField *Sender, const QString &Text, TField *Descricao, QObject *Control,
                    const QString &Filtro = {});
// Resolves Text into a product and writes Sender and the neighbouring fields of its row.
// Control shows the product's description; Produzido 1 marks the line of the product being
// made (purposes 6 and 7); NaoLido is not read; NivelDePreco chooses the sale price table;
// SemVerificacao skips the checks; Unidade and Setor, when Unidade is above 0, fill the
// field Saldo with the stock balance; Filtro is an SQL condition on Produtos added to the
// lookup dialog's.
void ProdutoSetText2(TField *Sender, const QString &Text, QObject *Control, quint8 Finalidade, quint8 Produzido,
                     bool NaoLido, qint16 NivelDePreco, bool SemVerificacao, qint16 Unidade, qint16 Setor,
                     const QString &Filtro = {});

// ---- customers and suppliers

// Resolves a customer text (code, "/code", "CPF:...", telephone part, name) into the
// ResultFields (default "Código;Nome;Ativo") of its row, in Result. With SetField also writes
// Sender and the name field. DisplayFields are the lookup's columns (default
// "Nome;Ativo;Código"), KeyField the column a typed code is compared with (normally "Código")
// and Filtro an SQL condition on Clientes.
void ClienteSetText(QObject *Control, TField *Sender, const QString &Text, bool SetField, const QString &Filtro,
                    const QString &ResultFields, const QString &DisplayFields, const QString &KeyField,
                    QVariant &Result);
// The same for suppliers ("Código;Nome;Ativo"), always writing the field and the name field.
void FornecedorSetText(QObject *Control, TField *Sender, const QString &Text, const QString &Filtro,
                       QVariant &Result);
// A list of Nulls, one per field of ResultFields.
QVariant SubReturnNull(const QString &ResultFields);
// Prepare a customer or supplier code field: names and patterns may be typed into it, and it
// gets the data module's code handlers when it has none.
void SetFieldCliente(TField *Field);
void SetFieldFornecedor(TField *Field);

// ---- other handlers

// OnGetText / OnSetText of a text field holding a comma-separated list of Sessões codes.
void SessaoGetText(TField *Sender, QString &Text, bool DisplayText);
void SessaoSetText(TField *Sender, const QString &Text);
// OnSetText of lookup-code fields: the generic field hook of the data module.
void LookupSetText(TField *Sender, const QString &Text);

// Frees the kept product queries and forgets whether fn_Produtos_Codigo exists.
void FinalizaFuncoesBusca();

// ---- postal codes

// OnSetText of a street field. Campos: the seven address fields of the dataset, ";"-separated:
// postal code, street, number, complement, district, city, state.
void CEPEndereco(TField *Sender, const QString &Text, QObject *Control, const QString &Campos);
// OnSetText of a postal-code field.
void CEPSetText(TField *Sender, const QString &Text, QObject *Control, const QString &Campos);
// OnGetText of a postal-code field: shown as 00.000-000.
void CEPGetText(TField *Sender, QString &Text, bool DisplayText);
// Adds a postal code to the table when it is not there yet (head office only).
void CEPCadastrado(qint32 CEP, const QString &Logradouro, const QString &Bairro, const QString &Cidade,
                   const QString &UF);

// ---- cheques, documents, dates, passwords

// OnSetText of a cheque's CMC-7 field: fills the bank fields of the row.
void SetTextCMC7(const QString &Text, TField *CMC7, TField *Banco, TField *Agencia, TField *Serie, TField *Conta,
                 TField *DVConta, TField *Cheque, TField *DVCheque);
// Warns when Documento was already used by accounts other than Contas.
void ValidaDocumento(QObject *Control, const QString &Documento, qint16 Banco, const QList<qint32> &Contas);
// Refuse a date older than the site's limit for launches / report periods. Objeto is a window
// control or a dataset field (TField); for anything else the date is accepted.
void ValidateDataLancamento(QObject *Objeto, TDateTime Data);
void ValidateDataRelatorio(QObject *Objeto, TDateTime Data);
// Confirms the password of a customer or, with Fornecedor, of a supplier's row (a waiter); an
// old scrambled password accepted is replaced by its hash in that same row.
void ConfirmPassword(const FuncoesInfo::TInfoFavorecido &Cliente, const QString &Senha, bool Fornecedor = false);

// ---- account descriptions and account editing

// Operations of EditarConta; any other number does nothing.
enum TOperacaoDeConta : quint8 {
    ocInserir = 1,
    ocEditar = 2,
    ocExcluir = 3,
    ocBaixar = 4,
    ocBaixarUmaAUma = 5,      // one settlement form per account
    ocCancelarBaixa = 6,
    ocVisualizar = 10,
    ocTransferir = 12,
};
// The finance windows an account operation opens; the program points them at the finance
// subsystem. An empty one says the window is not available and does nothing.
struct TJanelasDeContas {
    // The account dialog ("Contas") for a new account with the fields preset; true when
    // confirmed, with the new account's code in Conta.
    std::function<bool(const QStringList &Campos, const QVariantList &Valores, qint32 &Conta)> InsereConta;
    // The account dialog on one account, to edit / read-only; true when confirmed.
    std::function<bool(qint32 Conta)> EditaConta;
    std::function<bool(qint32 Conta)> VisualizaConta;
    // The settlement form ("Baixar"): operation 4 or 5 and the accounts; true when confirmed.
    std::function<bool(int Operacao, const QList<qint32> &Contas)> BaixaContas;
    // The transfer form ("Transferir"): true when confirmed, with the code of what it created.
    std::function<bool(qint32 &Codigo)> Transfere;
};
inline TJanelasDeContas JanelasDeContas;

// One account described in fixed-width lines (nature, launch and account numbers, then
// every field that is set); "Várias contas" for code 0. A missing account or launch raises.
QString ContaDescricao(qint32 Conta);
// The lines of the account and its launch that differ from the previous versions; against a
// blank previous account (code 0) the whole description with its heading lines.
QString Contas_InfoDescricao(const FuncoesGrava::TInfoConta &Conta, const FuncoesGrava::TInfoLancamento &Lancamento,
                             const FuncoesGrava::TInfoConta &ContaAnterior,
                             const FuncoesGrava::TInfoLancamento &LancamentoAnterior);
// The account as an HTML table (Corpo) and the style sheet it uses (Estilo). A missing account
// or launch is said in the body; nothing is raised.
void ContaDescricao_HTML(qint32 Conta, QString &Estilo, QString &Corpo);
// One row of that table: label and value through FilterTags.
QString GetRow(const QString &Rotulo, const QString &Valor);
// The text safe inside HTML ("<" and ">" escaped), the routine's own marks "«" and "»" then
// turned into "<" and ">".
QString FilterTags(const QString &Texto);
// The one entry through which the account browsers insert, edit, view, delete, settle, undo a
// settlement of and transfer accounts. Contas: one code or a list (Null counts as 0).
// Natureza: the nature the calling form shows (-1 payables, 1 receivables, 0 neither), which
// names the supervisor's right. Campos (";"-separated) and Valores preset a new account. Every
// existing account must have a history open to one of the user's groups. A deletion or an
// undone settlement needs a supervisor; each account is then changed and audited in one
// transaction, only when it is still open (deletion) or still settled (undo): otherwise the
// operator is told and nothing is written for it. Lista and Extra are not used. Returns the
// code of the last account done, 0 when none.
qint32 EditarConta(QObject *Lista, const QVariant &Contas, qint16 Natureza, const QString &Campos,
                   const QVariant &Valores, quint8 Operacao, const QVariant &Extra = {});

} // namespace FuncoesBusca
