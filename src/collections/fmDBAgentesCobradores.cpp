/*
 * Builds the edit window for collecting agents and keeps its controls in step with the row. The
 * constructor first declares the dataset's fields with their formats, masks and checks, then lays
 * out the controls bound to them, section by section in screen order. What may be edited is
 * decided in one place, AplicaRegras, from the kind of collection, the form of sending and the
 * first three instruction lines. It runs when the form is created, when the whole row changes and
 * when one of those fields changes. It touches nearly all the controls, so they must exist before
 * it runs on an open dataset.
 */
#include "collections/fmDBAgentesCobradores.h"

#include "collections/BankUtils.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

using namespace fmDBSimples;

namespace {

// The agents' cached look-up (FuncoesInfo::GetInfoAgenteCobrador).
constexpr int CacheDosAgentes = 115;

// Rewrites a list from BankUtils in the pair type that ListaFixa is given here: the integer code
// becomes a QVariant and the order is kept. An empty list gives an empty result.
QList<std::pair<QVariant, QString>> ItensDe(const QList<QPair<int, QString>> &lista)
{
    QList<std::pair<QVariant, QString>> itens;
    for (const auto &[codigo, descricao] : lista) itens.append({codigo, descricao});
    return itens;
}

} // namespace

T_fmDBAgentesCobradores::T_fmDBAgentesCobradores(QWidget *parent)
    : T_fmDBSimples(parent, u8("AgentesCobradores"), u8("Agentes cobradores"), CacheDosAgentes)
{
    setObjectName(QStringLiteral("fmDBAgentesCobradores"));
    Favoritos = true;
    T_dmVendas *dm = T_dmVendas::dmVendas();

    // Pads with zeros on display only: code 7 reads 007 while the field still holds 7.
    ChaveDigitada()->DisplayFormat = QStringLiteral("000");
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Status", TFieldType::Integer);
    Campo("Favorito", TFieldType::Boolean);
    TField *tipo = Campo("TipoDeCobrança", TFieldType::Integer);
    tipo->Required = true;
    // These keep a typed or chosen 0 (no kind, no form) as 0 instead of emptying.
    tipo->Tag |= 1;
    // The bit is OR-ed in, here and on the lines around, so that any other bit already set in Tag
    // survives.
    Campo("FormaDeEnvio", TFieldType::Integer)->Tag |= 1;
    Campo("FormaDeEnvio_Layout", TFieldType::Integer)->Tag |= 1;
    Campo("CódigoDoCedente", TFieldType::Integer)->Tag |= 1;
    Campo("CódigoDoCedente", TFieldType::Integer)->DisplayFormat = QStringLiteral(",0");
    Campo("Banco", TFieldType::Smallint)->DisplayFormat = QStringLiteral("000");
    Campo("Agência", TFieldType::Smallint)->DisplayFormat = QStringLiteral("0000");
    TField *dvAgencia = Campo("DVAgência", TFieldType::String, 1);
    dvAgencia->DisplayLabel = u8("D.V. Agência");
    // One letter or digit, turned to upper case: a check digit typed as x is kept as X.
    dvAgencia->EditMask = u8(">A;0;_");
    // The dots are quoted to be plain characters, not a decimal point: 1234567 reads 01.234.567.
    Campo("Conta", TFieldType::Integer)->DisplayFormat = u8("00\".\"000\".\"000");
    TField *dvConta = Campo("DVConta", TFieldType::String, 1);
    dvConta->DisplayLabel = u8("D.V. Conta");
    dvConta->EditMask = u8(">A;0;_");
    Campo("TipoDeConta", TFieldType::Smallint)->DisplayLabel = u8("Tipo de conta");
    Campo("Carteira", TFieldType::Smallint);
    Campo("Aceite", TFieldType::String, 2);
    Campo("Espécie", TFieldType::String, 5);
    Campo("LocalDePagamento", TFieldType::String, 80)->DisplayLabel = u8("Local de pagamento");
    Campo("Cedente", TFieldType::String, 80)->DisplayLabel = u8("Nome do cedente");
    for (const char *i : {"Instrução1", "Instrução2", "Instrução3", "Instrução4"}) Campo(i, TFieldType::String, 80);
    Campo("Parâmetros", TFieldType::Memo);
    // This field and the next are declared with the row but hidden, and no control of this
    // constructor is bound to them.
    Campo("Parâmetros1", TFieldType::Memo)->Visible = false;
    Campo("Parâmetros2", TFieldType::Memo)->Visible = false;
    Campo("NSA", TFieldType::Smallint);
    TField *pnb = Campo("PNB", TFieldType::String, 7);
    pnb->DisplayLabel = u8("Primeiro número de baixa");
    // The prefix is digits only: a blank left inside it would shift every own number.
    pnb->OnSetText = [](TField *f, const QString &texto) {
        // A text of blanks only counts as empty and leaves the field null, not an empty string.
        const QString t = texto.trimmed();
        if (t.isEmpty()) {
            f->Clear();
            return;
        }
        // isDigit also accepts the digits of other scripts, so the test against 127 narrows it to
        // 0 to 9. The first character that fails refuses the whole text and the field keeps its
        // former value.
        for (QChar c : texto)
            if (!c.isDigit() || c.unicode() > 127)
                Funcoes::MyException(
                    QStringLiteral("'%1' não é um valor válido para o campo '%2'").arg(texto, f->DisplayName()));
        f->SetValue(t);
    };
    Campo("UNB", TFieldType::Integer)->DisplayLabel = u8("Último número de baixa");

    edCodigo = Ligado(u8("&Código:"), new TDBEdit, "edCodigo", "Código");
    edDescricao = Ligado(u8("&Descrição:"), new TDBEdit, "edDescricao", "Descrição");
    ckFavorito = Caixa(u8("&Favorito"), "ckFavorito", "Favorito");

    Secao(u8("Informações: "), "lbInformacoes");
    // The three look-ups of this section take their choices from BankUtils, the same unit whose
    // constants AplicaRegras compares with, so a kind added there shows here but still needs its
    // rule below.
    cbTipoDeCobranca = Lista(u8("&Tipo de cobrança:"), "cbTipoDeCobranca", "TipoDeCobrança",
                             ListaFixa(this, ItensDe(BankUtils::TiposDeCobranca())));
    cbFormaDeEnvio = Lista(u8("&Forma de envio:"), "cbFormaDeEnvio", "FormaDeEnvio",
                           ListaFixa(this, ItensDe(BankUtils::FormasDeEnvio())));
    cbFormaDeEnvio_Layout = Lista(u8("Layout:"), "cbFormaDeEnvio_Layout", "FormaDeEnvio_Layout",
                                  ListaFixa(this, ItensDe(BankUtils::LayoutsDeRetorno())));

    // The bank: its number typed, or chosen by name (with its logo) beside it.
    auto *banco = new QWidget;
    // The number edit and the look-up share the field Banco, so a change made in one is what the
    // other shows. The container has no margins, to line up with the rows of single controls.
    auto *linha = new QHBoxLayout(banco);
    linha->setContentsMargins(0, 0, 0, 0);
    edBanco = new TDBNumericEdit(banco);
    edBanco->setObjectName(QStringLiteral("edBanco"));
    edBanco->SetDataSource(dsDados);
    edBanco->SetDataField(u8("Banco"));
    // Measured from the font, five digits and a small margin, so the edit stays narrow at any font
    // size and the look-up gets the rest of the row.
    edBanco->setMaximumWidth(edBanco->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    cbBanco = new TDBLookupComboBox(banco);
    cbBanco->setObjectName(QStringLiteral("cbBanco"));
    // Without the data module the look-up is bound with no list instead of reading through a null
    // pointer.
    LigaLista(cbBanco, dsDados, u8("Banco"), dm ? dm->dsBancos : nullptr);
    // Reads back the list source that the call above has set, so the two calls must stay in this
    // order.
    IconesDaLista(cbBanco, cbBanco->ListSource(), dmVendas::icBanco);
    cbBanco->setPlaceholderText(u8("(Nenhum)"));
    linha->addWidget(edBanco);
    linha->addWidget(cbBanco, 1);
    // Focus given to the container goes on to the number edit.
    banco->setFocusProxy(edBanco);
    Linha(u8("&Banco:"), banco, "pnBanco");

    edAgencia = new TDBNumericEdit;
    edDVAgencia = new TDBEdit;
    // Par gives both edits the data source but binds a field only to the first, so the check
    // digit's field is set separately below, as it is for the account number.
    Linha(u8("&Agência:"), Par(edAgencia, edDVAgencia, u8("-"), "Agência"), "pnAgencia");
    edAgencia->setObjectName(QStringLiteral("edAgencia"));
    edDVAgencia->setObjectName(QStringLiteral("edDVAgencia"));
    edDVAgencia->SetDataField(u8("DVAgência"));
    edConta = new TDBNumericEdit;
    edDVConta = new TDBEdit;
    Linha(u8("&N° conta"), Par(edConta, edDVConta, u8("-"), "Conta"), "pnConta");
    edConta->setObjectName(QStringLiteral("edConta"));
    edDVConta->setObjectName(QStringLiteral("edDVConta"));
    edDVConta->SetDataField(u8("DVConta"));
    edTipoDeConta = Ligado(u8("Tipo de conta:"), new TDBNumericEdit, "edTipoDeConta", "TipoDeConta");
    edCodigoDoCedente = Ligado(u8("Cedente/Convênio:"), new TDBNumericEdit, "edCodigoDoCedente", "CódigoDoCedente");
    edCarteira = Ligado(u8("Carteira:"), new TDBNumericEdit, "edCarteira", "Carteira");
    edAceite = Ligado(u8("Aceite:"), new TDBEdit, "edAceite", "Aceite");
    edEspecie = Ligado(u8("Espécie doc:"), new TDBEdit, "edEspecie", "Espécie");
    edLocalDePagamento = Ligado(u8("Local de pagamento:"), new TDBEdit, "edLocalDePagamento", "LocalDePagamento");
    edCedente = Ligado(u8("Nome do cedente:"), new TDBEdit, "edCedente", "Cedente");

    Secao(u8("&Instruções"), "lbInstrucoes");
    edInstrucao1 = Ligado(u8("1ª:"), new TDBEdit, "edInstrucao1", "Instrução1");
    edInstrucao2 = Ligado(u8("2ª:"), new TDBEdit, "edInstrucao2", "Instrução2");
    edInstrucao3 = Ligado(u8("3ª:"), new TDBEdit, "edInstrucao3", "Instrução3");
    edInstrucao4 = Ligado(u8("4ª:"), new TDBEdit, "edInstrucao4", "Instrução4");
    // The last caption is still the one of the instructions, because Secao alone adds to Secoes in
    // this code. Another Secao call placed in between would tie the shortcut to the wrong caption.
    Secoes.last()->setBuddy(edInstrucao1);

    meParametros = new TDBMemo;
    meParametros->setObjectName(QStringLiteral("meParametros"));
    meParametros->SetDataSource(dsDados);
    meParametros->SetDataField(u8("Parâmetros"));
    // Room for five lines of text in whatever font is in use.
    meParametros->setMinimumHeight(meParametros->fontMetrics().lineSpacing() * 5);
    Secao(u8("Parâ&metros:"), "lbParametros")->setBuddy(meParametros);
    Linha(meParametros, "meParametros");

    Secao(u8("Outras informações "), "lbOutras");
    edNSA = Ligado(u8("&Arquivo:"), new TDBNumericEdit, "edNSA", "NSA");
    edPNB = new TDBEdit;
    edUNB = new TDBNumericEdit;
    // No field is named here: the prefix is text and the sequence a number, and each is bound just
    // below.
    Linha(u8("&Nosso número:"), Par(edPNB, edUNB, u8("/"), nullptr), "pnNossoNumero");
    edPNB->setObjectName(QStringLiteral("edPNB"));
    edPNB->SetDataField(u8("PNB"));
    edUNB->setObjectName(QStringLiteral("edUNB"));
    edUNB->SetDataField(u8("UNB"));
}

// Adds a bold caption on a row of its own and records it in Secoes. The label is returned so that
// a caller can give it a buddy, without which the & in its text has no control to go to.
QLabel *T_fmDBAgentesCobradores::Secao(const QString &texto, const char *objectName)
{
    auto *rotulo = new QLabel(texto);
    rotulo->setObjectName(QString::fromLatin1(objectName));
    QFont negrito = rotulo->font();
    negrito.setBold(true);
    rotulo->setFont(negrito);
    Layout->addRow(rotulo);
    Secoes << rotulo;
    return rotulo;
}

// Two edits on one row, a separator between them: the number and its check digit, the
// own-number prefix and its sequence start. Campo names the first one's field (nullptr: the
// caller binds both).
QWidget *T_fmDBAgentesCobradores::Par(TDBEdit *esquerda, TDBEdit *direita, const QString &separador, const char *campo)
{
    auto *par = new QWidget;
    auto *linha = new QHBoxLayout(par);
    linha->setContentsMargins(0, 0, 0, 0);
    // The edits arrive without a parent; from here the container owns them and destroys them with
    // itself.
    esquerda->setParent(par);
    direita->setParent(par);
    esquerda->SetDataSource(dsDados);
    direita->SetDataSource(dsDados);
    if (campo) esquerda->SetDataField(QString::fromUtf8(campo));
    linha->addWidget(esquerda);
    linha->addWidget(new QLabel(separador, par));
    linha->addWidget(direita);
    // The second edit is capped at about ten digits and the stretch after it takes the spare
    // width, which keeps the pair together at the left.
    direita->setMaximumWidth(direita->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    linha->addStretch(1);
    par->setFocusProxy(esquerda);
    return par;
}

void T_fmDBAgentesCobradores::FormCreate()
{
    // The base goes first. If it leaves the dataset closed, AplicaRegras returns at once and the
    // rules wait for the first data change.
    T_fmDBSimples::FormCreate();
    AplicaRegras();
}

void T_fmDBAgentesCobradores::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // In search mode the row stays as the base made it, with no value put into Favorito.
    if (SearchMode()) return;
    Field("Favorito")->SetAsBoolean(false);
}

void T_fmDBAgentesCobradores::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    static const QStringList decisivos = {u8("TipoDeCobrança"), u8("FormaDeEnvio"), u8("Instrução1"), u8("Instrução2"),
                                          u8("Instrução3")};
    // A null Field means that the row as a whole may have changed, so the rules run. Otherwise
    // only the fields that AplicaRegras reads matter: typing in Cedente stops here. A new rule
    // that reads another field needs its name in this list.
    if (Field && !decisivos.contains(Field->FieldName(), Qt::CaseInsensitive)) return;
    AplicaRegras();
}

void T_fmDBAgentesCobradores::AplicaRegras()
{
    if (!tbDados->Active()) return;
    // A null kind or form reads as 0, so a new row is treated as having no collection: the form of
    // sending, the bank data and the instructions stay closed.
    const int tipo = Field("TipoDeCobrança")->AsInteger();
    const int forma = Field("FormaDeEnvio")->AsInteger();
    const bool bancaria = tipo == BankUtils::CobrancaBancaria;
    // Bank slips and receipts share the instructions, the parameters and the own number; the
    // account data below belong to the bank kind alone.
    const bool comNumero = bancaria || tipo == BankUtils::CobrancaRecibo;
    using namespace FuncoesForm;
    FormCtrlAccess({cbFormaDeEnvio}, tipo != 0, caRequired);
    FormCtrlAccess({cbFormaDeEnvio_Layout}, false, caKeepValues);
    FormCtrlAccess({edInstrucao1, meParametros, edPNB, edUNB}, comNumero);
    FormCtrlAccess({edBanco, cbBanco, edAgencia, edDVAgencia, edConta, edDVConta, edCarteira}, bancaria, caRequired);
    FormCtrlAccess({edTipoDeConta, edCodigoDoCedente, edAceite, edEspecie, edLocalDePagamento, edCedente}, bancaria,
                   caRequired);
    // Depends on the form of sending only, not on the kind, which is why FormaDeEnvio is among the
    // deciding fields.
    FormCtrlAccess({edNSA}, forma == 1, caRequired);
    // Each instruction line opens once the one before it holds something.
    FormCtrlAccess({edInstrucao2}, comNumero && !Field("Instrução1")->AsString().isEmpty());
    FormCtrlAccess({edInstrucao3}, comNumero && !Field("Instrução2")->AsString().isEmpty());
    FormCtrlAccess({edInstrucao4}, comNumero && !Field("Instrução3")->AsString().isEmpty());
}
