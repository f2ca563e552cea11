#include "records/FuncoesBusca.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>

namespace FuncoesBusca {

namespace {

// The columns of a postal-code row, in the order the address is filled from.
const QString ColunasCEP = QStringLiteral("Código;Tipo;Logradouro;Bairro;Cidade;UF");
const QString ExibicaoCEP = QStringLiteral("Logradouro;Bairro;Cidade;UF");
// Postal codes have eight digits: anything larger names no row (and would not fit the key).
constexpr qint64 MaiorCEP = 99999999;

bool SoDigitos(const QString &Text)
{
    for (QChar c : Text)
        if (c < u'0' || c > u'9') return false;
    return !Text.isEmpty();
}

// The row of a postal code typed as digits; an empty list when there is none.
QVariantList LinhaDoCEP(const QString &Digitos)
{
    bool ok = false;
    const qint64 codigo = Digitos.toLongLong(&ok);
    if (!ok || codigo > MaiorCEP) return {};
    const QVariantList linha =
        DataBase::LookupQuery(QStringLiteral("CEPs"), QStringLiteral("Código"), QVariant(qint32(codigo)), ColunasCEP)
            .toList();
    if (linha.isEmpty() || Funcoes::VarIsNullOrEmpty(linha.value(0))) return {};
    return linha;
}

// The row chosen in the lookup dialog for a street pattern; empty when cancelled.
QVariantList LinhaDoLogradouro(QObject *Control, const QString &Padrao)
{
    if (!LookupDialog) return {};
    const QVariant escolha = LookupDialog(Control, QStringLiteral("CEPs"), QStringLiteral("Logradouro"), Padrao,
                                          ColunasCEP, ExibicaoCEP, {}, {}, {});
    if (Funcoes::VarIsNullOrEmpty(escolha)) return {};
    const QVariantList linha = escolha.toList();
    return linha.size() >= 6 ? linha : QVariantList{};
}

// The street as the address shows it: its kind in front unless there is none or the name
// already begins with it.
QString Rua(const QVariant &Tipo, const QVariant &Logradouro)
{
    const QString tipo = Funcoes::VarAsString(Tipo).trimmed();
    const QString nome = Funcoes::VarAsString(Logradouro);
    if (tipo.isEmpty() || tipo == u"." || nome.startsWith(tipo)) return nome;
    return tipo + u' ' + nome;
}

// A postal code into its field: a text column keeps all eight digits, so a code that begins
// with zero reads back through the field's mask as typed (01310100, not 1310100).
void GravaCEP(TField *Campo, qint64 Codigo)
{
    const TFieldType tipo = Campo->DataType();
    if (tipo == TFieldType::String || tipo == TFieldType::Memo)
        Campo->SetAsString(QStringLiteral("%1").arg(Codigo, 8, 10, QLatin1Char('0')));
    else
        Campo->SetValue(Codigo);
}

void PreencheEndereco(TDataSet *DataSet, const QString &Campos, const QVariantList &Linha)
{
    const QList<TField *> campos = DataSet->GetFieldList(Campos);
    int valor = 0;
    for (int i = 0; i < campos.size(); ++i) {
        TField *campo = campos[i];
        switch (i) {
        case 0:
            GravaCEP(campo, Funcoes::VarAsInteger(Linha.value(valor++)));
            break;
        case 1: {
            const QString rua = Rua(Linha.value(valor), Linha.value(valor + 1));
            valor += 2;
            if (rua.isEmpty()) campo->Clear();
            else campo->SetAsString(rua);
            break;
        }
        case 2:
        case 3:
            campo->Clear();
            break;
        default:
            campo->SetValue(Linha.value(valor++));
            break;
        }
    }
}

// Refuses Data when it lies more than |Dias| days before today. Dias 0 is off; a positive
// limit does not hold administrators.
void ValidaData(QObject *Objeto, TDateTime Data, qint16 Dias)
{
    if (Dias == 0) return;
    if (Dias > 0 && DataBase::Grupo_Administradores()) return;
    // A window control is any widget; the records layer only hands it to the focus hook.
    QObject *controle = Objeto && Objeto->isWidgetType() ? Objeto : nullptr;
    auto *campo = qobject_cast<TField *>(Objeto);
    if (!controle && !campo) return;

    QString mensagem;
    const double dia = std::floor(Data.value());
    const double hoje = std::floor(TDateTime::today().value());
    const int limite = std::abs(int(Dias));
    if (dia == 0) {
        mensagem = QStringLiteral("Por favor, informe uma data.");
    } else if (hoje - dia > limite) {
        const auto formata = [](double d) { return Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), TDateTime(d)); };
        mensagem = QStringLiteral("Por favor, informe uma data entre '%1' e '%2'.")
                       .arg(formata(hoje - limite), formata(hoje + limite));
    }
    if (mensagem.isEmpty()) return;
    if (controle) {
        if (FocusControl) FocusControl(controle);
    } else {
        campo->FocusControl();
    }
    Funcoes::MyExcept(mensagem);
}

} // namespace

// =============================================================================================
// Postal codes

void CEPEndereco(TField *Sender, const QString &Text, QObject *Control, const QString &Campos)
{
    if (Text.isEmpty()) {
        Sender->Clear();
        return;
    }
    QVariantList linha;
    if (SoDigitos(Text)) {
        linha = LinhaDoCEP(Text);
    } else if (Text.contains(u'*') || Text.contains(u'?')) {
        linha = LinhaDoLogradouro(Control, Text);
    } else {
        Sender->SetAsString(Text);
        return;
    }
    if (linha.isEmpty()) DataBase::MyClearFields(Sender->DataSet(), Campos);
    else PreencheEndereco(Sender->DataSet(), Campos, linha);
}

void CEPSetText(TField *Sender, const QString &Text, QObject *Control, const QString &Campos)
{
    if (Text.isEmpty()) {
        Sender->Clear();
        return;
    }
    const bool digitos = SoDigitos(Text);
    const QVariantList linha = digitos ? LinhaDoCEP(Text) : LinhaDoLogradouro(Control, Text);
    if (!linha.isEmpty()) {
        PreencheEndereco(Sender->DataSet(), Campos, linha);
        return;
    }
    DataBase::MyClearFields(Sender->DataSet(), Campos);
    // A code missing from the table stays, with an empty address, when it is a whole one.
    if (digitos && Text.size() == 8) GravaCEP(Sender, Text.toInt());
}

void CEPGetText(TField *Sender, QString &Text, bool DisplayText)
{
    if (DisplayText && !Sender->IsNull()) Text = Funcoes::MyCEP(Sender->Value());
    else Text = Sender->AsString();
}

void CEPCadastrado(qint32 CEP, const QString &Logradouro, const QString &Bairro, const QString &Cidade,
                   const QString &UF)
{
    if (CEP == 0 || Cidade.isEmpty() || UF.isEmpty() || !Funcoes::Local_Matriz()) return;
    // One statement: two stations saving the same new code at once leave one row, and the
    // second neither fails on the key nor inserts again.
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    DataBase::SQLExec(
        QStringLiteral("INSERT INTO CEPs (Código, DataDaInclusão, DataDeEdição, Status, Tipo, Logradouro, Bairro, "
                       "Cidade, UF) "
                       "SELECT CAST(:Codigo AS INTEGER), :Inclusao, :Edicao, 0, '.', CAST(:Logradouro AS VARCHAR(30)), "
                       "CAST(:Bairro AS VARCHAR(30)), CAST(:Cidade AS VARCHAR(30)), CAST(:UF AS VARCHAR(2)) "
                       "WHERE NOT EXISTS (SELECT 1 FROM CEPs WHERE Código = :Existente) ON CONFLICT DO NOTHING"),
        QVariantList{CEP, agora, agora, Logradouro.isEmpty() ? Funcoes::VarNull() : QVariant(Logradouro.left(30)),
                     Bairro.isEmpty() ? Funcoes::VarNull() : QVariant(Bairro.left(30)), Cidade.left(30), UF.left(2),
                     CEP});
}

// =============================================================================================
// Cheques, documents, dates, passwords

void SetTextCMC7(const QString &Text, TField *CMC7, TField *Banco, TField *Agencia, TField *Serie, TField *Conta,
                 TField *DVConta, TField *Cheque, TField *DVCheque)
{
    TField *const todos[] = {CMC7, Banco, Agencia, Serie, Conta, DVConta, Cheque, DVCheque};
    QString limpo = Text;
    limpo.removeIf([](QChar c) { return c.isSpace() || c.unicode() < 32; });
    if (limpo.isEmpty()) {
        for (TField *f : todos)
            if (f) f->Clear();
        return;
    }
    QString linha = Text;
    quint16 banco = 0, agencia = 0;
    QString compensacao, dvCheque, dvConta;
    quint32 cheque = 0, conta = 0;
    if (CMC7Campos2 && CMC7Campos2(linha, banco, agencia, compensacao, dvCheque, cheque, dvConta, conta)) {
        CMC7->SetAsString(linha);
        if (Banco) Banco->SetAsInteger(banco);
        if (Agencia) Agencia->SetAsInteger(agencia);
        if (Serie) Serie->SetAsString(compensacao);
        if (Conta) Conta->SetAsLargeInt(conta);
        if (DVConta) DVConta->SetAsString(dvConta);
        if (Cheque) Cheque->SetAsLargeInt(cheque);
        if (DVCheque) DVCheque->SetAsString(dvCheque);
        return;
    }
    // A reader's line that fails is ignored: the operator reads the cheque again.
    if (Funcoes::CMC7Ativado()) return;
    CMC7->FocusControl();
    Funcoes::MyExcept_Sorry(QStringLiteral("CMC7 '%1' inválido.").arg(Text));
}

void ValidaDocumento(QObject *, const QString &Documento, qint16 Banco, const QList<qint32> &Contas)
{
    if (Documento.isEmpty()) return;
    QStringList codigos;
    for (qint32 c : Contas) codigos << QString::number(c);
    if (codigos.isEmpty()) codigos << QStringLiteral("0");
    QString sql = QStringLiteral("SELECT DISTINCT L.Cliente, L.Fornecedor\n"
                                 "FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código\n"
                                 "WHERE\n"
                                 "(C.Documento = :Documento) AND");
    QVariantList valores{Documento};
    if (Banco >= 1) {
        sql += QStringLiteral("(C.Documento_Banco = :Banco) AND");
        valores << QVariant(Banco);
    }
    sql += QStringLiteral("\n(C.Código NOT IN (") + codigos.join(QStringLiteral(", ")) + QStringLiteral("))");

    QStringList nomes;
    int linhas = 0;
    {
        DataBase::TConsultaAvulsa q(sql, valores.size() == 1 ? valores.first() : QVariant(valores));
        for (q->First(); !q->Eof(); q->Next()) {
            ++linhas;
            FuncoesInfo::TInfoFavorecido info;
            const QString cliente = q->FieldByName(QStringLiteral("Cliente"))->AsString();
            const QString fornecedor = q->FieldByName(QStringLiteral("Fornecedor"))->AsString();
            if (!cliente.isEmpty()) {
                FuncoesInfo::GetInfoCliente(cliente, info);
                nomes << info.Nome;
            } else if (!fornecedor.isEmpty()) {
                FuncoesInfo::GetInfoFornecedor(fornecedor, info);
                nomes << info.Nome;
            }
        }
    }
    if (linhas == 0) return;
    // The names in alphabetical order, whatever order the engine gave the distinct rows in.
    QCollator alfabetica{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    alfabetica.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(nomes.begin(), nomes.end(), alfabetica);
    Funcoes::Alerta(Funcoes::Concorda(QStringLiteral("O documento informado já foi utilizado em pelo menos uma conta "
                                                     "do*s cliente*s ")
                                          + nomes.join(QStringLiteral(", ")) + u'.',
                                      QChar(), linhas));
}

void ValidateDataLancamento(QObject *Objeto, TDateTime Data) { ValidaData(Objeto, Data, Funcoes::BloqueioLancamentos()); }

void ValidateDataRelatorio(QObject *Objeto, TDateTime Data) { ValidaData(Objeto, Data, Funcoes::BloqueioRelatorios()); }

void ConfirmPassword(const FuncoesInfo::TInfoFavorecido &Cliente, const QString &Senha, bool Fornecedor)
{
    if (Cliente.Codigo.isEmpty()) Funcoes::MyExcept_Sorry(QStringLiteral("usuário inválido."));
    if (!Cliente.Ativo) Funcoes::MyExcept_Sorry(QStringLiteral("usuário inativo."));
    // Exact comparison through the password module: a salted hash, or an old scrambled value
    // that is replaced by a hash once it has been accepted.
    if (!VerificaSenha || !VerificaSenha(Senha, Cliente.Senha))
        Funcoes::MyExcept_Sorry(QStringLiteral("a sua senha não confere."));
    const QString nova = SenhaAtualizada ? SenhaAtualizada(Senha, Cliente.Senha) : QString();
    if (!nova.isEmpty())
        DataBase::SQLExec(Fornecedor ? QStringLiteral("UPDATE Fornecedores SET Senha = :Senha WHERE Código = :Codigo")
                                     : QStringLiteral("UPDATE Clientes SET Senha = :Senha WHERE Código = :Codigo"),
                          QVariantList{nova, Cliente.Codigo.toInt()});
}

} // namespace FuncoesBusca
