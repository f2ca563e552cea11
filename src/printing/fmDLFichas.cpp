/*
 * Asks for the data of a technical visit and prints it as a slip when the record is posted. The
 * constructor declares the fields of tbParametros and binds a control to each; a new record starts
 * with remembered values, and entering the start or end time fills it in while it is still empty.
 * tbParametrosBeforePost then remembers the chosen values, copies the record and the session into
 * a TFicha and hands it to Imprime. One replaceable clock, read through agora, serves the printed
 * date, the suggested end time and the day whose connections are searched.
 */
#include "printing/fmDLFichas.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "printing/fmDLConfigImpressora.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

std::function<TDateTime()> g_relogio;

TDateTime agora() { return g_relogio ? g_relogio() : TDateTime::now(); }

QString naoCobrado() { return u8("(não será cobrado)"); }

} // namespace

namespace fmDLFichas {

void SetRelogio(std::function<TDateTime()> Relogio) { g_relogio = std::move(Relogio); }

TDateTime PrimeiraConexaoDeHoje(const QString &Usuario)
{
    if (Usuario.isEmpty()) return TDateTime();
    try {
        // MIN without matching rows still returns one row holding null, which is why null is
        // tested instead of an empty result. The lower bound is today's date at midnight, and no
        // upper bound is set.
        const QVariant v = DataBase::ResultQuery(
            u8("SELECT MIN(DataDaInclusão) FROM Conexões WHERE (DataDaInclusão >= :Hoje) AND (Usuário = :Usuario)"),
            QVariantList{QVariant::fromValue(TDateTime::fromDate(agora().date())), FuncoesSeguranca::UserIDParam(Usuario)});
        return Funcoes::VarIsNull(v) ? TDateTime() : Funcoes::VarAsDateTime(v);
    } catch (const Exception &) {
        // Nothing is filled in when the database cannot tell.
        return TDateTime();
    }
}

void Imprime(TTextPrinter &p, const TFicha &f)
{
    using Funcoes::PadC;
    using Funcoes::PadL;
    using Funcoes::PadR;
    // Asked again at each use, since style and pitch change between the lines and a width kept
    // from the start could be out of date.
    const auto largura = [&] { return p.EffectiveColumns(); };
    // A text cut into lines of the width less the 13 characters of the caption.
    const auto paragrafo = [&](const QString &rotulo, const QString &texto) {
        // The captions have 12 characters and a space follows, hence 13: on 80 columns the text
        // wraps at 67, and later lines are indented by the same 13. Splitting gives at least one
        // piece, so the caption is printed even when the text is empty. A new caption must keep
        // the 12 characters.
        const QStringList linhas = Funcoes::MyWrapText(texto, largura() - 13).split(u'\n');
        for (qsizetype i = 0; i < linhas.size(); ++i)
            p.WriteLn((i == 0 ? rotulo : QString(12, u' ')) + u' ' + linhas.at(i));
    };

    p.SetStyle(1);
    p.WriteLn(f.Produto.toUpper());
    p.SetStyle(0);
    p.SetPitch(1);
    const QString data = Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), agora());
    // The date takes 16 characters and a space precedes it, so on 80 columns the left part is
    // filled with "*" up to 63 and the line ends exactly at the edge. The connection number has at
    // least seven digits: 42 prints as 0000042.
    p.WriteLn(PadR(QStringLiteral("CN: ") + QStringLiteral("%1").arg(f.Conexao, 7, 10, QChar(u'0')) + u' ' + f.Usuario + u' ',
                   largura() - int(data.size()) - 1, u'*')
              + u' ' + data);
    p.SetPitch(0);
    p.Line();
    p.SetStyle(1);
    p.WriteLn(PadC(QStringLiteral("FICHA DE VISITA"), largura()));
    p.SetStyle(0);
    p.Line();
    // The company is cut at the width to stay on one line, unlike the paragraphs below.
    p.WriteLn((QStringLiteral("Cliente....: ") + f.Empresa).left(largura()));
    paragrafo(u8("Requisição.:"), f.Requisicao);
    paragrafo(u8("Solução....:"), f.Solucao);
    paragrafo(u8("Técnico....:"), f.Tecnico);
    // The day is taken from Inicio alone, because Término is a field that holds only a time.
    p.WriteLn(QStringLiteral("Atendimento: ") + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), f.Inicio) + QStringLiteral(" de: ")
              + Funcoes::FormatDateTime(QStringLiteral("hh:nn"), f.Inicio) + u8(" às: ") + Funcoes::FormatDateTime(QStringLiteral("hh:nn"), f.Termino));
    // Zero and negative values print no line at all.
    if (f.Valor.raw() > 0)
        p.WriteLn(QStringLiteral("Valor......: ") + PadL(QStringLiteral("R$ ") + Funcoes::MyFormatFloat(false, 2, f.Valor), 12));
    for (int i = 0; i < 3; ++i) p.WriteLn();
    // The rule is 30 characters wide at the right edge, and the name is centred within the same 30
    // columns so that it falls under the rule. Both widths must change together; the Supervisor
    // field allows 20 characters, which fit.
    p.WriteLn(PadL(QString(30, u'_'), largura()));
    p.WriteLn(PadL(PadC(f.Supervisor, 30), largura()));
    p.DoubleLine();
    p.EndDoc(2, true, true);
}

} // namespace fmDLFichas

T_fmDLFichas::T_fmDLFichas(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("fmDLFichas"));
    setWindowTitle(QStringLiteral("Fichas"));
    // Some of these sizes are repeated where values are set: buImpressoraClick cuts the
    // description at 240 and tbParametrosNewRecord cuts the company name at 40. A change here has
    // to be made there too.
    tbParametros->AddFieldDef(QStringLiteral("Impressora"), TFieldType::String, 240, true);
    tbParametros->AddFieldDef(QStringLiteral("Empresa"), TFieldType::String, 40, true);
    tbParametros->AddFieldDef(u8("Requisição"), TFieldType::String, 250, true);
    tbParametros->AddFieldDef(u8("Início"), TFieldType::DateTime, 0, true);
    tbParametros->AddFieldDef(u8("Término"), TFieldType::Time, 0, true);
    tbParametros->AddFieldDef(u8("Técnico"), TFieldType::String, 20, true);
    tbParametros->AddFieldDef(u8("Solução"), TFieldType::Memo, 0, true);
    tbParametros->AddFieldDef(QStringLiteral("Supervisor"), TFieldType::String, 20, true);
    tbParametros->AddFieldDef(QStringLiteral("Valor"), TFieldType::Currency);

    auto *form = new QFormLayout(pnCampos);
    // The buddy is the control even when the row holds a whole layout, so the shortcut of
    // "&Impressora:" reaches the edit and not the button beside it.
    const auto linha = [&](const char *rotulo, QWidget *controle, QLayout *junto = nullptr) {
        auto *l = new QLabel(u8(rotulo), pnCampos);
        l->setBuddy(controle);
        if (junto)
            form->addRow(l, junto);
        else
            form->addRow(l, controle);
    };
    const auto edicao = [&](TDBEdit *edit, const char *nome, const char *campo) {
        edit->setObjectName(QString::fromLatin1(nome));
        edit->SetDataSource(dsDados);
        // Field names carry accents and go through u8, while the object names are plain ASCII, for
        // which fromLatin1 is enough. The name must match the one given to AddFieldDef.
        edit->SetDataField(u8(campo));
        return edit;
    };
    edImpressora = edicao(new TDBEdit(pnCampos), "edImpressora", "Impressora");
    buImpressora = new QPushButton(QStringLiteral("Configurar impressora..."), pnCampos);
    buImpressora->setObjectName(QStringLiteral("buImpressora"));
    auto *linhaImpressora = new QHBoxLayout;
    linhaImpressora->addWidget(edImpressora, 1);
    linhaImpressora->addWidget(buImpressora);
    linha("&Impressora:", edImpressora, linhaImpressora);
    edEmpresa = edicao(new TDBEdit(pnCampos), "edEmpresa", "Empresa");
    linha("&Empresa:", edEmpresa);
    edRequisicao = edicao(new TDBEdit(pnCampos), "edRequisicao", "Requisição");
    linha("&Requisição:", edRequisicao);
    edInicio = edicao(new TDBEdit(pnCampos), "edInicio", "Início");
    linha("&Início:", edInicio);
    edTermino = edicao(new TDBEdit(pnCampos), "edTermino", "Término");
    linha("Tér&mino:", edTermino);
    cbTecnico = new TDBComboBox(pnCampos);
    cbTecnico->setObjectName(QStringLiteral("cbTecnico"));
    cbTecnico->SetDropDown(true);
    cbTecnico->SetDataSource(dsDados);
    cbTecnico->SetDataField(u8("Técnico"));
    linha("&Técnico:", cbTecnico);
    meSolucao = new TDBMemo(pnCampos);
    meSolucao->setObjectName(QStringLiteral("meSolucao"));
    meSolucao->SetDataSource(dsDados);
    meSolucao->SetDataField(u8("Solução"));
    linha("&Solução:", meSolucao);
    edSupervisor = edicao(new TDBEdit(pnCampos), "edSupervisor", "Supervisor");
    linha("&Supervisor:", edSupervisor);
    edValor = edicao(new TDBNumericEdit(pnCampos), "edValor", "Valor");
    linha("&Valor da ficha:", edValor);

    fm::Handle(buImpressora, &QPushButton::clicked, this, [this] { buImpressoraClick(); });
}

void T_fmDLFichas::FormCreate()
{
    T_dt::FormCreate();
    // The base FormCreate may have opened it already; the fields are looked up and formatted after
    // this.
    if (!tbParametros->Active()) tbParametros->Open();
    TField *inicio = tbParametros->FieldByName(u8("Início"));
    inicio->EditMask = Funcoes::DateTimeEditMask();
    inicio->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    TField *termino = tbParametros->FieldByName(u8("Término"));
    termino->EditMask = Funcoes::TimeEditMask();
    termino->DisplayFormat = QStringLiteral("hh:nn");
    TField *valor = tbParametros->FieldByName(QStringLiteral("Valor"));
    // The display and the text being edited differ on purpose. A null shows "(não será cobrado)"
    // but is edited as an empty text, and 1234.5 is edited as "1234,50", with a decimal comma and
    // no thousands separator.
    valor->OnGetText = [](TField *f, QString &texto, bool exibicao) {
        if (f->IsNull())
            texto = exibicao ? naoCobrado() : QString();
        else
            texto = exibicao ? Funcoes::MyFormatFloat(false, 2, f->AsCurrency()) : QString::number(f->AsCurrency().toDouble(), 'f', 2).replace(u'.', u',');
    };
}

void T_fmDLFichas::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_dt::tbParametrosNewRecord(DataSet);
    // The printer used last comes first, and the default description serves only when none is
    // remembered.
    QString impressora = ReadControlConfig(edImpressora, QString());
    if (impressora.isEmpty()) impressora = Impressoras::DefaultDescription();
    DataSet->FieldByName(QStringLiteral("Impressora"))->SetAsString(impressora);
    LoadControlValues({edEmpresa, edSupervisor});
    TField *empresa = DataSet->FieldByName(QStringLiteral("Empresa"));
    // This comes after LoadControlValues because it tests what that call restored. A name of one
    // character counts as nothing remembered and is replaced by the company's own name.
    if (empresa->AsString().size() <= 1) {
        try {
            empresa->SetAsString(Funcoes::DadosDaEmpresa().Nome.left(40));
        } catch (const Exception &) {
            // Without the company data the operator types the name.
        }
    }
}

// Suggestions go only into a field that is still null and not read-only, so entering it again does
// not replace what the operator typed. The text is selected at the end in either case, so typing
// replaces a suggestion.
void T_fmDLFichas::ControlEnter(QWidget *Sender)
{
    T_dt::ControlEnter(Sender);
    TDataSet *d = tbParametros;
    const bool editavel = d->Active() && dsDados->State() != dsInactive;
    if (Sender == edInicio && editavel) {
        TField *inicio = d->FieldByName(u8("Início"));
        if (inicio->IsNull() && !edInicio->ReadOnly()) {
            const TDateTime primeira = fmDLFichas::PrimeiraConexaoDeHoje(Funcoes::InfoSessao().CodigoDoUsuario);
            // Zero means there was no connection today or the query failed; the field then stays
            // null for the operator to fill.
            if (primeira.value() != 0) {
                if (!d->isEditing()) d->Edit();
                inicio->SetAsDateTime(primeira);
            }
        }
        edInicio->selectAll();
    } else if (Sender == edTermino && editavel) {
        TField *termino = d->FieldByName(u8("Término"));
        if (termino->IsNull() && !edTermino->ReadOnly()) {
            if (!d->isEditing()) d->Edit();
            // Only the time of day is stored, as the field has no date.
            termino->SetAsDateTime(TDateTime::fromTime(agora().time()));
        }
        edTermino->selectAll();
    }
}

void T_fmDLFichas::buImpressoraClick()
{
    TField *campo = tbParametros->FieldByName(QStringLiteral("Impressora"));
    if (!campo->CanModify()) return;
    // The field's current description is the starting point, and false keeps the printers under
    // their local names.
    const QString descricao = fmDLConfigImpressora::ConfigImpressora(campo->AsString(), false);
    // Empty means the dialog was cancelled, so the field keeps its printer and the record is not
    // put into editing.
    if (descricao.isEmpty()) return;
    if (!tbParametros->isEditing()) tbParametros->Edit();
    campo->SetAsString(descricao.left(240));
    edImpressora->setFocus();
    edImpressora->selectAll();
}

void T_fmDLFichas::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_dt::tbParametrosBeforePost(DataSet);
    // Saved before the printer is looked up, so the three values are remembered even when the
    // printer turns out to be unusable.
    SaveControlValues({edImpressora, edEmpresa, edSupervisor});
    TTextPrinter *impressora = Impressoras::Impressora(DataSet->FieldByName(QStringLiteral("Impressora"))->AsString());
    // The pointer is dereferenced below without another test, so this call has to leave by an
    // exception.
    if (!impressora) Funcoes::MyExcept_Sorry(u8("a impressora informada não pôde ser usada."));
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    fmDLFichas::TFicha f;
    // Product, connection and user come from the session and not from the record, so the operator
    // cannot edit them on the form.
    f.Produto = sessao.NomeDoProduto;
    f.Conexao = sessao.Sessao;
    f.Usuario = sessao.NomeDoUsuario;
    f.Empresa = DataSet->FieldByName(QStringLiteral("Empresa"))->AsString();
    f.Requisicao = DataSet->FieldByName(u8("Requisição"))->AsString();
    f.Solucao = DataSet->FieldByName(u8("Solução"))->AsString();
    f.Tecnico = DataSet->FieldByName(u8("Técnico"))->AsString();
    f.Inicio = DataSet->FieldByName(u8("Início"))->AsDateTime();
    f.Termino = DataSet->FieldByName(u8("Término"))->AsDateTime();
    f.Valor = DataSet->FieldByName(QStringLiteral("Valor"))->AsCurrency();
    f.Supervisor = DataSet->FieldByName(QStringLiteral("Supervisor"))->AsString();
    // Printing comes last, once every field has been read, so a field that fails to convert stops
    // the slip before its first line.
    fmDLFichas::Imprime(*impressora, f);
}
