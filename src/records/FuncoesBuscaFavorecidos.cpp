// FuncoesBusca: customers and suppliers typed into a code field, and the preparation of such
// fields.

#include "records/FuncoesBusca.h"

#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesInfo.h"

namespace FuncoesBusca {

namespace {

const QString ColunasPadrao = QStringLiteral("Código;Nome;Ativo");
const QString ExibicaoPadrao = QStringLiteral("Nome;Ativo;Código");

// A customer or supplier entry in progress. The lookup dialog may write the control's text,
// which calls the field's handler again: that inner call only clears the field, and the outer
// one writes the final value.
bool g_ocupado = false;

class TOcupado {
public:
    TOcupado() { g_ocupado = true; }
    ~TOcupado() { g_ocupado = false; }
    TOcupado(const TOcupado &) = delete;
    TOcupado &operator=(const TOcupado &) = delete;
};

bool EhLista(const QVariant &V) { return V.metaType().id() == QMetaType::QVariantList; }

// A result always as a list, so that a single result field reads like several.
QVariant ComoLista(const QVariant &V)
{
    if (Funcoes::VarIsNullOrEmpty(V) || EhLista(V)) return V;
    return QVariantList{V};
}

bool PrimeiroNulo(const QVariant &V) { return !EhLista(V) || Funcoes::VarIsNullOrEmpty(V.toList().value(0)); }

// The key a typed code is read with. Numeric codes are integers (text that is none matches no
// row); digits-only text codes typed without "/" are filled with zeros to the mask's length,
// so that "12" under the mask 9999 reads 0012 while "/12" reads 12.
QVariant ChaveDoCodigo(const QString &Texto, bool Barra, const Constantes::TFormatoDoCodigo &Formato,
                       bool PorCodigo)
{
    bool numero = false;
    const qint64 n = Texto.trimmed().toLongLong(&numero);
    if (Formato.Numerico && PorCodigo) return numero ? QVariant(n) : QVariant(Texto);
    if (PorCodigo && Formato.SoNumeros && numero && Texto != u"0" && !Barra)
        return Funcoes::IntToStrZero(int(Formato.Mascara.count(u'9')), true, double(n));
    return Texto;
}

// Where the name goes: the field the control edits, else the dataset's field named as the
// code field + "Des".
TField *CampoDoNome(TField *Sender, QObject *Control)
{
    TField *f = FieldForControl ? FieldForControl(Control) : nullptr;
    if (!f) f = Sender->DataSet()->FindField(Sender->FieldName() + QStringLiteral("Des"));
    return f == Sender ? nullptr : f;
}

void GravaTexto(TField *Campo, const QVariant &Valor)
{
    if (Funcoes::VarIsNullOrEmpty(Valor)) Campo->Clear();
    else Campo->SetAsString(Funcoes::VarAsString(Valor));
}

[[noreturn]] void NaoEncontrado(TField *Sender, const QString &Rotulo, const QString &Texto)
{
    if (Sender) Sender->FocusControl();
    Funcoes::MyExcept((Sender ? Sender->DisplayName() : Rotulo) + QStringLiteral(" '") + Texto
                      + QStringLiteral("' não encontrado."));
}

// Lets names and patterns be typed into a code field that limits its characters: its own
// list, or, for a numeric field without one, the digits and signs numbers take.
void AceitaTexto(TField *Field)
{
    if (Field->ValidChars.isEmpty() && !Field->IsNumeric()) return;   // takes any character already
    for (int c = 32; c <= 255; ++c)
        if (!Field->ValidChars.contains(QChar(c))) Field->ValidChars += QChar(c);
}

} // namespace

QVariant SubReturnNull(const QString &ResultFields)
{
    const QString campos = ResultFields.isEmpty() ? ColunasPadrao : ResultFields;
    return QVariantList(campos.split(u';').size(), Funcoes::VarNull());
}

void ClienteSetText(QObject *Control, TField *Sender, const QString &Text, bool SetField, const QString &Filtro,
                    const QString &ResultFields, const QString &DisplayFields, const QString &KeyField,
                    QVariant &Result)
{
    const QString colunas = ResultFields.isEmpty() ? ColunasPadrao : ResultFields;
    Result = SetField ? Funcoes::VarNull() : SubReturnNull(colunas);
    if (Text.isEmpty() || g_ocupado) {
        if (Sender) Sender->Clear();
        return;
    }
    TOcupado ocupado;

    QString texto = Text == u"*" ? QString() : Text;
    QString filtro = Filtro;
    QString busca = texto;
    bool procura = false;
    const bool barra = texto.startsWith(u'/');
    // The lookup restricted to the rows a CPF or telephone matched more than once.
    const auto porCondicao = [&](const QString &condicao) {
        const QVariant codigo = DataBase::LookupQuery(QStringLiteral("Clientes"), QStringLiteral("Código"), condicao);
        const int linhas = DataBase::MyRowsAffected();
        if (linhas == 0) {
            texto = QStringLiteral("-1");
        } else if (linhas == 1) {
            texto = u'/' + Funcoes::VarAsString(codigo);
        } else {
            procura = true;
            filtro = condicao;
            busca.clear();
        }
    };
    if (texto.isEmpty()) {
        procura = true;
    } else if (barra) {
    } else if (texto.startsWith(QStringLiteral("CPF:"), Qt::CaseInsensitive)) {
        QString digitos = texto;
        digitos.removeIf([](QChar c) { return !c.isDigit() || c > u'9'; });
        bool numero = false;
        const qint64 cpf = digitos.toLongLong(&numero);
        if (numero) porCondicao(QStringLiteral("CPF = ") + QString::number(cpf));
        else texto = QStringLiteral("-1");
    } else {
        const bool codigo = std::any_of(texto.cbegin(), texto.cend(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'-' || c == u'/' || c == u'\\';
        });
        if (!codigo) {
            procura = true;
        } else if ((texto.size() == 8 || texto.size() == 9) && texto.contains(u'-')) {
            const QString curinga(DataBase::SrvWildCard(u'%'));
            RefuseNul(texto, QStringLiteral("Telefones"));
            porCondicao(QStringLiteral("Telefones LIKE ") + DataBase::SrvQuotedStr(curinga + texto + curinga));
        }
    }

    if (procura) {
        if (LookupDialog) {
            const QString exibicao = DisplayFields.isEmpty() ? ExibicaoPadrao : DisplayFields;
            const QString rotulos = DisplayFields.isEmpty() ? ExibicaoPadrao : QString();
            Result = ComoLista(LookupDialog(Control, QStringLiteral("Clientes"), QStringLiteral("Nome"), busca,
                                            colunas, exibicao, rotulos, filtro, ClasseDosClientes));
        } else {
            Result = Funcoes::VarNull();
        }
    } else {
        if (texto.startsWith(u'/')) texto.remove(0, 1);
        const bool porCodigo = KeyField.isEmpty() || KeyField.compare(QStringLiteral("Código"), Qt::CaseInsensitive) == 0;
        const QVariant chave = ChaveDoCodigo(texto, barra, Constantes::FormatoDoCliente, porCodigo);
        if (!porCodigo || !filtro.isEmpty()) {
            // Codes are integers in the register: a text key of the code column is read as one.
            QVariant valor = chave;
            bool numero = false;
            if (porCodigo && chave.metaType().id() == QMetaType::QString) {
                const qint64 n = chave.toString().toLongLong(&numero);
                valor = numero ? QVariant(n) : QVariant(qint64(-1));
            }
            Result = ComoLista(DataBase::LookupQuery(QStringLiteral("Clientes"),
                                                     porCodigo ? QStringLiteral("Código") : KeyField, valor,
                                                     colunas, filtro));
            if (DataBase::MyRowsAffected() > 1) {
                texto.clear();
                Result = Funcoes::VarNull();
            }
        } else {
            TQuery *query = FuncoesInfo::QueryClientesX(chave);
            Result = query->IsEmpty() ? Funcoes::VarNull() : ComoLista(query->FieldValues(colunas));
        }
    }

    if (PrimeiroNulo(Result)) {
        if (!texto.isEmpty() || (Sender && Sender->Required)) NaoEncontrado(Sender, QStringLiteral("Cliente"), Text);
        Result = SubReturnNull(colunas);
    }

    if (SetField && Sender) {
        const QVariantList valores = Result.toList();
        GravaTexto(Sender, valores.value(0));
        if (TField *nome = CampoDoNome(Sender, Control)) GravaTexto(nome, valores.value(1));
    }
}

void FornecedorSetText(QObject *Control, TField *Sender, const QString &Text, const QString &Filtro,
                       QVariant &Result)
{
    Result = Funcoes::VarNull();
    if (Text.isEmpty() || g_ocupado) {
        if (Sender) Sender->Clear();
        return;
    }
    TOcupado ocupado;

    QString texto = Text == u"*" ? QString() : Text;
    const bool codigo = std::any_of(texto.cbegin(), texto.cend(),
                                    [](QChar c) { return (c >= u'/' && c <= u'9') || c == u'\\'; });
    if (texto.isEmpty() || !codigo) {
        if (LookupDialog)
            Result = ComoLista(LookupDialog(Control, QStringLiteral("Fornecedores"), QStringLiteral("Nome"), texto,
                                            ColunasPadrao, ExibicaoPadrao, QString(), Filtro,
                                            ClasseDosFornecedores));
    } else {
        const bool barra = texto.startsWith(u'/');
        if (barra) texto.remove(0, 1);
        const QVariant chave = ChaveDoCodigo(texto, barra, Constantes::FormatoDoFornecedor, true);
        TQuery *query = FuncoesInfo::QueryFornecedoresX(chave);
        Result = query->IsEmpty() ? Funcoes::VarNull() : ComoLista(query->FieldValues(ColunasPadrao));
    }

    const bool achou = EhLista(Result) && !PrimeiroNulo(Result);
    bool vazio = false;
    if (!achou && EhLista(Result) && texto.isEmpty() && !(Sender && Sender->Required)) {
        const QVariantList valores = Result.toList();
        vazio = std::all_of(valores.cbegin(), valores.cend(), [](const QVariant &v) { return Funcoes::VarIsNullOrEmpty(v); });
    }
    if (!achou && !vazio) NaoEncontrado(Sender, QStringLiteral("Fornecedor"), Text);
    if (!Sender) return;
    const QVariantList valores = Result.toList();
    GravaTexto(Sender, valores.value(0));
    if (TField *nome = CampoDoNome(Sender, Control)) GravaTexto(nome, valores.value(1));
}

void SetFieldCliente(TField *Field)
{
    if (!Field) return;
    // The generic numeric hook keeps a typed 0: customer 0 is the general row.
    Field->Tag |= 1;
    if (Constantes::FormatoDoCliente.SoNumeros) Field->Alignment = Qt::AlignRight;
    AceitaTexto(Field);
    if (!Field->OnSetText) Field->OnSetText = ModuloClienteSetText;
    if (!Field->OnGetText) Field->OnGetText = ModuloClienteGetText;
}

void SetFieldFornecedor(TField *Field)
{
    if (!Field) return;
    if (Constantes::FormatoDoFornecedor.SoNumeros) Field->Alignment = Qt::AlignRight;
    AceitaTexto(Field);
    if (!Field->OnSetText) Field->OnSetText = ModuloFornecedorSetText;
    if (!Field->OnGetText) Field->OnGetText = ModuloFornecedorGetText;
}

} // namespace FuncoesBusca
