/*
 * Writes internal mail: the dialog turns the name chosen in its list into a TDestino,
 * Destinatarios turns that into user codes, and SendMessage inserts one row per code and then
 * announces it. The name is the link between the two memory tables: tbDestinos holds the entries
 * on offer, and tbParametros holds the text picked from them. A TDestino with Tipo 0, which is
 * also its default value, stands for every user, so an empty choice flows through as a real
 * destination. The functions in the namespace need no form and can be called from elsewhere.
 */
#include "security/fmDLMensagens_Nova.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QCollator>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <algorithm>

namespace {

// Shown both as the combo's placeholder and in place of the null name in the first list entry; it
// is never stored as a name.
const QString Todos = QStringLiteral("(Todos)");

// The logged-in user's code; false when nobody is logged in.
bool usuarioLogado(int &codigo)
{
    // An empty or non-numeric code gives ok = false and codigo = 0, so callers test the returned
    // flag and not the number.
    bool ok = false;
    codigo = Funcoes::InfoSessao().CodigoDoUsuario.trimmed().toInt(&ok);
    return ok;
}

// Runs a query and returns its first column as integers, in the query's order. Parameters are
// filled by position, so params must follow the order in which the placeholders appear in the SQL.
QList<int> codigos(const QString &sql, const QVariantList &params)
{
    TQuery q;
    q.LockType = ltReadOnly;
    q.CursorType = ctOpenForwardOnly;
    q.SetSQL(sql);
    for (int i = 0; i < params.size(); ++i) q.Parameters().Items(i).Value = params[i];
    q.Open();
    QList<int> r;
    for (q.First(); !q.Eof(); q.Next()) r << q.Fields().at(0)->AsInteger();
    q.Close();
    return r;
}

// Whether the table numbers its rows itself: asked once per database and kept.
bool mensagensNumeradas()
{
    // Keyed by connection string, so switching to another database asks again instead of reusing
    // the first answer. Having no default connection is cached under the empty key.
    static QHash<QString, bool> respostas;
    const TConnection *c = TConnection::Default();
    const QString banco = c ? c->ConnectionString() : QString();
    const auto it = respostas.constFind(banco);
    if (it != respostas.constEnd()) return *it;
    const bool numeradas = DataBase::SrvIsSequenced(QStringLiteral("Mensagens"));
    respostas.insert(banco, numeradas);
    return numeradas;
}

} // namespace

namespace fmDLMensagens_Nova {

// Reads the users and then the groups through one query object, closed between the two, and sorts
// the joined list afterwards, because neither SELECT has an order of its own.
QList<TDestino> Destinos()
{
    int eu = 0;
    const bool logado = usuarioLogado(eu);
    QList<TDestino> r;
    TQuery q;
    q.LockType = ltReadOnly;
    q.CursorType = ctOpenForwardOnly;
    q.SetSQL(u8("SELECT Código, Nome FROM Usuários WHERE Código <> :U"));
    // With nobody logged in, 0 is bound rather than null: in SQL a comparison with null is never
    // true, and the list of users would come back empty.
    q.Parameters().ParamByName(QStringLiteral("U")).Value = logado ? QVariant(eu) : QVariant(0);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        r.append({-1, q.Fields().at(0)->AsInteger(), q.Fields().at(1)->AsString()});
    q.Close();
    q.SetSQL(u8("SELECT Código, Descrição FROM Regras"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        r.append({+1, q.Fields().at(0)->AsInteger(), u'*' + q.Fields().at(1)->AsString()});
    q.Close();
    // Ordered by the text shown, as a reader of Portuguese expects; the groups' "*" comes first.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The asterisk is tested before the collator is asked, so the groups lead whatever rank the
    // locale gives that character: "*Vendas" precedes "Ana". The test reads the text and not Tipo,
    // so a user whose name began with "*" would sort among the groups. Names that compare equal
    // keep their query order.
    std::stable_sort(r.begin(), r.end(), [&](const TDestino &a, const TDestino &b) {
        const bool grupoA = a.Nome.startsWith(u'*'), grupoB = b.Nome.startsWith(u'*');
        if (grupoA != grupoB) return grupoA;
        return collator.compare(a.Nome, b.Nome) < 0;
    });
    return r;
}

// Only the sign of Tipo decides: {-1, 12} gives the list {12} without touching the database, {+1,
// 7} reads the members of group 7, and 0 reads all users. The logged-in user is not filtered out
// here; SendMessage does that.
QList<int> Destinatarios(const TDestino &Destino)
{
    if (Destino.Tipo < 0) return {Destino.Codigo};
    if (Destino.Tipo > 0)
        return codigos(u8("SELECT M.Usuário FROM Regras R INNER JOIN Usuários_Regras M ON R.Código = M.Regra "
                          "WHERE R.Código = :Regra ORDER BY M.Usuário"),
                       {Destino.Codigo});
    return codigos(u8("SELECT Código FROM Usuários ORDER BY Código"), {});
}

// CR LF ends each line instead of separating them: {"a", "b"} becomes "a\r\nb\r\n", an empty list
// gives an empty text, and a list holding one empty line gives "\r\n".
QString TextoGravado(const QStringList &Linhas)
{
    QString texto;
    for (const QString &linha : Linhas) texto += linha + QStringLiteral("\r\n");
    return texto;
}

// Builds the INSERT from lists that must stay in step: each column has its entry in valores, and
// each placeholder there has its value in params, in the same order. The announcement comes after
// the insert, so that a station reacting to it can find the row.
bool SendMessage(int Recipient, const QString &Assunto, const QString &Mensagem)
{
    int remetente = 0;
    const bool logado = usuarioLogado(remetente);
    // Without a login there is no sender to compare with, so every recipient is accepted and the
    // row gets a null Remetente.
    if (logado && Recipient == remetente) return false;

    QStringList colunas, valores;
    QVariantList params;
    // Only a table that does not number its own rows gets a code from here. It then goes first in
    // all three lists, making five bound values instead of four.
    if (!mensagensNumeradas()) {
        colunas << u8("Código");
        valores << QStringLiteral(":Codigo");
        params << DataBase::Seq_ID(QStringLiteral("Mensagens"), u8("Código"), Constantes::PrimeiroID,
                                   Constantes::UltimoID);
    }
    colunas << u8("DataDaInclusão") << QStringLiteral("Remetente") << u8("Destinatário") << QStringLiteral("Assunto")
            << QStringLiteral("Mensagem") << QStringLiteral("Lida");
    // The server's date and the false value go in as SQL text and therefore have no entry in
    // params. Subject and body are bound, so quotes in them cannot alter the statement.
    valores << DataBase::SrvNow() << QStringLiteral(":Remetente") << QStringLiteral(":Destinatario")
            << QStringLiteral(":Assunto") << QStringLiteral(":Mensagem") << DataBase::SrvFalse();
    params << (logado ? QVariant(remetente) : Funcoes::VarNull()) << Recipient << Assunto << Mensagem;
    DataBase::SQLExec(QStringLiteral("INSERT INTO Mensagens (%1) VALUES (%2)")
                          .arg(colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", "))),
                      params);
    // The recipient's stations count his unread mail and offer to open the mailbox.
    Funcoes::SendBroadcastMessage(nullptr, MensagemNovaMensagem, Funcoes::InfoSessao().Sessao, {}, 0,
                                  QString::number(Recipient));
    return true;
}

} // namespace fmDLMensagens_Nova

using namespace fmDLMensagens_Nova;

// Only creates the tables, controls and layout. The tables get their data sets and the combo its
// bindings later, in FormCreate.
T_fmDLMensagens_Nova::T_fmDLMensagens_Nova(QWidget *parent) : T_fmDL(parent)
{
    setObjectName(QStringLiteral("_fmDLMensagens_Nova"));
    setWindowTitle(QStringLiteral("Nova mensagem"));
    resize(460, 300);

    tbDestinos = new TMemTable(this);
    tbDestinos->setObjectName(QStringLiteral("tbDestinos"));
    tbDestinos->AddFieldDef(QStringLiteral("Tipo"), TFieldType::Integer);
    tbDestinos->AddFieldDef(u8("Código"), TFieldType::Integer);
    tbDestinos->AddFieldDef(QStringLiteral("Nome"), TFieldType::String, 60);
    dsDestinos = new TDataSource(this);
    dsDestinos->Tag = 1;   // filled and opened by the dialog itself
    dsDestinos->SetDataSet(tbDestinos);

    tbParametros = new TMemTable(this);
    tbParametros->setObjectName(QStringLiteral("tbParametros"));
    tbParametros->AddFieldDef(QStringLiteral("Destinatario"), TFieldType::String, 60);
    dsParametros = new TDataSource(this);
    dsParametros->Tag = 1;
    dsParametros->SetDataSet(tbParametros);

    lcDestinatario = new TDBLookupComboBox(pnCampos);
    lcDestinatario->setObjectName(QStringLiteral("lcDestinatario"));
    lcDestinatario->setPlaceholderText(Todos);
    edAssunto = new QLineEdit(pnCampos);
    edAssunto->setObjectName(QStringLiteral("edAssunto"));
    edAssunto->setMaxLength(100);
    meMensagem = new QPlainTextEdit(pnCampos);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    // Tab leaves the text for the next control instead of inserting a tab character, which keeps
    // the tab order set below usable from the keyboard.
    meMensagem->setTabChangesFocus(true);

    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    auto *grade = new QGridLayout(pnCampos);
    grade->addWidget(rotulo(QStringLiteral("&Para:"), lcDestinatario), 0, 0);
    grade->addWidget(lcDestinatario, 0, 1);
    grade->addWidget(rotulo(QStringLiteral("&Assunto:"), edAssunto), 1, 0);
    grade->addWidget(edAssunto, 1, 1);
    grade->addWidget(meMensagem, 2, 0, 1, 2);
    grade->setColumnStretch(1, 1);
    grade->setRowStretch(2, 1);
    setTabOrder(lcDestinatario, edAssunto);
    setTabOrder(edAssunto, meMensagem);
}

void T_fmDLMensagens_Nova::FormCreate()
{
    T_fmDL::FormCreate();
    tbDestinos->CreateDataSet();
    tbDestinos->DisableControls();
    // The first entry, empty, is "(Todos)": choosing it takes a chosen name back.
    tbDestinos->Append();
    // Nome and Código stay null in this row. The null name is what OnGetText recognises, and
    // Destino() reads a null choice as everyone.
    tbDestinos->FieldByName(QStringLiteral("Tipo"))->SetAsInteger(0);
    tbDestinos->Post();
    for (const TDestino &d : Destinos()) {
        tbDestinos->Append();
        tbDestinos->FieldByName(QStringLiteral("Tipo"))->SetAsInteger(d.Tipo);
        tbDestinos->FieldByName(u8("Código"))->SetAsInteger(d.Codigo);
        tbDestinos->FieldByName(QStringLiteral("Nome"))->SetAsString(d.Nome);
        tbDestinos->Post();
    }
    tbDestinos->First();
    tbDestinos->EnableControls();
    // Changes only what is displayed; the field itself stays null, so the caption cannot be
    // mistaken for a user's name.
    tbDestinos->FieldByName(QStringLiteral("Nome"))->OnGetText = [](TField *f, QString &text, bool) {
        text = f->IsNull() ? Todos : f->AsString();
    };
    tbParametros->CreateDataSet();
    lcDestinatario->SetDataSource(dsParametros);
    lcDestinatario->SetDataField(QStringLiteral("Destinatario"));
    lcDestinatario->SetListSource(dsDestinos);
    // The key is the name itself, not the code, because users and groups are numbered separately
    // and may share a code. Destino() therefore has to look the row up by name.
    lcDestinatario->SetKeyField(QStringLiteral("Nome"));
    lcDestinatario->SetListField(QStringLiteral("Nome"));
}

TDestino T_fmDLMensagens_Nova::Destino() const
{
    const TField *escolhido = tbParametros->Active() ? tbParametros->FindField(QStringLiteral("Destinatario")) : nullptr;
    if (!escolhido || escolhido->IsNull() || escolhido->AsString().isEmpty()) return {};
    // Lookup returns the three fields as a list in the order named here, which the indexes below
    // rely on. Choosing "*Vendas" with code 7 gives {+1, 7, "*Vendas"}.
    const QVariant linha = tbDestinos->Lookup(QStringLiteral("Nome"), escolhido->AsString(), u8("Tipo;Código;Nome"));
    const QVariantList valores = linha.toList();
    if (valores.size() < 3 || Funcoes::VarIsNullOrEmpty(valores[0])) return {};
    return {Funcoes::VarAsInteger(valores[0]), Funcoes::VarAsInteger(valores[1]), Funcoes::VarAsString(valores[2])};
}

void T_fmDLMensagens_Nova::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // Enter in the text begins a new line there; elsewhere it moves on as in every form.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !(Shift & (Qt::ControlModifier | Qt::AltModifier)) &&
        QApplication::focusWidget() == meMensagem) {
        // A zero key marks the keystroke as handled. Ctrl+Enter and Alt+Enter do not come this way
        // and go to the base form, while Shift+Enter does and also starts a new line.
        Key = 0;
        meMensagem->insertPlainText(QStringLiteral("\n"));
        return;
    }
    T_fmDL::FormKeyDown(Key, Shift);
}

void T_fmDLMensagens_Nova::buOKClick()
{
    if (edAssunto->text().trimmed().isEmpty())
        FuncoesForm::MyFocusControl(edAssunto, QStringLiteral("Por favor, informe o assunto desta mensagem."));
    // A choice still being edited is posted first, since Destino() reads it from the table's
    // field.
    if (tbParametros->isEditing()) tbParametros->Post();
    const QString texto = meMensagem->toPlainText();
    // Splitting an empty text yields one empty line, which would be stored as "\r\n"; the test
    // passes an empty list instead, so nothing is stored.
    const QString gravado = TextoGravado(texto.isEmpty() ? QStringList() : texto.split(u'\n'));
    // The result is ignored on purpose of the loop: false only means that the sender was among the
    // recipients and was passed over.
    for (int destinatario : Destinatarios(Destino())) SendMessage(destinatario, edAssunto->text(), gravado);
    T_fmDL::buOKClick();
}
