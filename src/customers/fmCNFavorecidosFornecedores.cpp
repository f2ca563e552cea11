/*
 * Register window for suppliers and employees, some of whom are also users who log in. The
 * constructor declares the fields, builds the page and hooks the dataset events; FormShow opens
 * the lookup lists and installs the save and delete steps. From then on each data change passes
 * through aplicaRegras, which opens or locks controls, and a save runs antesDeGravar, then
 * depoisDeGravar. usuarioOriginal_ and ativoOriginal_ hold the flags as they were before editing,
 * and auditoria_ carries the audit lines from the check before the save to the writing after it.
 * Two counting queries keep the last active administrator from being lost.
 */
#include "customers/fmCNFavorecidosFornecedores.h"

#include "cash/rlRecibo_New.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/Favorecidos.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "customers/dbFoto.h"
#include "security/Senhas.h"
#include "shell/fmDLImageView.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/fmCNZExclusao.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>

using namespace Qt::StringLiterals;

namespace fornecedores_form {

const QString kEnderecoDoFornecedor = u"CEP;Endereço;Número;Complemento;Bairro;Cidade;UF"_s;
const QString kNomeDeOutro = u"Desculpe, somente um administrador o próprio usuário poderar mudar o campo nome."_s;
const QString kSenhaCurtaDoFornecedor = u"O campo de senha deve conter pelo menos 4 caracteres."_s;
const QString kUltimoAdministrador = u"Desculpe, o último administrador não pode ser desativado."_s;
const QString kExcluiUltimo = u"Desculpe, o último administrador não pode ser excluído."_s;

// Returns the control with its concrete type, so creation, binding and assignment to a typed
// member fit in one expression. The object name is plain ASCII, while the field name arrives as a
// QString because many column names have accents.
template <typename W> W *ligadoF(W *controle, const char *nome, TDataSource *fonte, const QString &campo)
{
    controle->setObjectName(QString::fromLatin1(nome));
    controle->SetDataSource(fonte);
    controle->SetDataField(campo);
    return controle;
}

bool administrador() { return Funcoes::InfoSessao().Administrador(); }
// The code comes back as text, which is why the comparisons with the row's Código read that
// integer field through AsString.
QString usuarioLogado() { return Funcoes::InfoSessao().CodigoDoUsuario; }

} // namespace fornecedores_form

using namespace fornecedores_form;

// The -1 handed to the base class is the same value acSubAutorizacaoExecute demands in an
// account's Natureza, the debit side. Fields are declared before the page is built and before the
// event handlers are attached, so none of these handlers runs during construction of the fields.
T_fmCNFavorecidosFornecedores::T_fmCNFavorecidosFornecedores(QWidget *parent) : T_fmCNFavorecidos(-1, parent)
{
    setObjectName(u"fmCNFavorecidosFornecedores"_s);
    setWindowTitle(u"Fornecedores e funcionários"_s);

    TField *codigo = SetCodeField(u"Código"_s, TFieldType::Integer);
    codigo->DisplayLabel = u"Fornecedor"_s;
    // Text typed in the search box goes to FornecedorSetText, which hands its outcome back in
    // resultado. The second item of that list becomes the description shown; an empty list leaves
    // the present description as it is.
    codigo->OnSetText = [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::FornecedorSetText(dbedbCodigo, f, texto, FiltroDaBusca, resultado);
        const QVariantList valores = resultado.toList();
        if (!valores.isEmpty()) tbParametrosDescricao->SetAsString(Funcoes::VarAsString(valores.value(1)));
    };
    // The dataset is filtered by one code, so it works on a single supplier's row rather than on
    // the whole table.
    qeDados->SetSQL(DataBase::SelectStr(u"*"_s, u"Fornecedores"_s, u"Código = :C"_s));
    criaCampos();
    criaPagina();

    qeDados->OnNewRecord = [this](TDataSet *d) { novoRegistro(d); };
    qeDados->AfterInsert = [this](TDataSet *d) { ReservaCodigo(d); };
    // Keeps the flags as they were when editing began. antesDeGravar compares against these
    // copies, because by then the fields already hold what was typed. novoRegistro sets the same
    // pair for an inserted row.
    qeDados->AfterEdit = [this](TDataSet *d) {
        usuarioOriginal_ = d->FieldByName(u"Usuário"_s)->AsBoolean();
        ativoOriginal_ = d->FieldByName(u"Ativo"_s)->AsBoolean();
    };
    qeDados->BeforePost = [this](TDataSet *d) { antesDeGravar(d); };
    qeDados->BeforeCancel = [this](TDataSet *d) { antesDeCancelar(d); };
    buMSExcel->hide();
}

// The handlers capture this and call methods of this class. An event fired after this destructor,
// while the base class is being torn down, would reach members already destroyed, so each hook is
// emptied first. AfterPost and AfterDelete are emptied too, although the constructor sets neither.
// A handler added to qeDados elsewhere in this class belongs in this list as well.
T_fmCNFavorecidosFornecedores::~T_fmCNFavorecidosFornecedores()
{
    qeDados->OnNewRecord = {};
    qeDados->AfterInsert = {};
    qeDados->AfterEdit = {};
    qeDados->BeforePost = {};
    qeDados->AfterPost = {};
    qeDados->BeforeCancel = {};
    qeDados->AfterDelete = {};
}

// Declares the fields that need a type, size, label, format or handler of their own. The sizes
// matter beyond this method: the 20 of Apelido and the 100 of RazãoSocial are repeated in
// ControlEnter, where a suggestion is cut to fit.
void T_fmCNFavorecidosFornecedores::criaCampos()
{
    const auto campo = [this](const QString &nome, TFieldType tipo, int tamanho = 0) {
        return qeDados->AddField(nome, tipo, fkData, tamanho);
    };
    TField *codigo = campo(u"Código"_s, TFieldType::Integer);
    codigo->Required = true;
    codigo->DisplayLabel = u"Código"_s;
    TField *nome = campo(u"Nome"_s, TFieldType::String, 60);
    nome->Required = true;
    nome->OnSetText = [this](TField *f, const QString &texto) { nomeSetText(f, texto); };
    TField *apelido = campo(u"Apelido"_s, TFieldType::String, 20);
    apelido->Required = true;
    apelido->DisplayLabel = u"Nome abreviado"_s;
    campo(u"Status"_s, TFieldType::Smallint)->Tag |= 1;
    campo(u"Ativo"_s, TFieldType::Boolean)->Required = true;
    // These literals hold accented letters in UTF-8, so they must go through fromUtf8; fromLatin1
    // would garble "Funcionário" and the field would no longer match its column.
    for (const char *n : {"Funcionário", "Vendedor", "Transportador", "Usuário"})
        campo(QString::fromUtf8(n), TFieldType::Boolean)->Tag |= 1;
    // Eight characters hold only the digits of a CEP, so punctuation is left to the get and set
    // handlers. The set handler also receives the address field list, with CEP itself in first
    // place.
    TField *cep = campo(u"CEP"_s, TFieldType::String, 8);
    cep->OnGetText = FuncoesBusca::CEPGetText;
    cep->OnSetText = [this](TField *f, const QString &texto) { FuncoesBusca::CEPSetText(f, texto, edCEP, kEnderecoDoFornecedor); };
    // The document numbers are stored as numbers, so leading zeros exist only on screen:
    // 1234567000189 is shown as 01.234.567/0001-89. Fourteen digits still fit exactly in a double.
    // A zero counts as not filled in aplicaRegras.
    campo(u"CNPJ"_s, TFieldType::Float)->DisplayFormat = u"00'.'000'.'000'/'0000'-'00"_s;
    campo(u"CPF"_s, TFieldType::Float)->DisplayFormat = u"000'.'000'.'000'-'00"_s;
    campo(u"RG"_s, TFieldType::Float)->DisplayFormat = u"00'.'000'.'000'.'000"_s;
    campo(u"IE"_s, TFieldType::Float)->DisplayFormat = u"00'.'000'.'000'-'0"_s;
    campo(u"RazãoSocial"_s, TFieldType::String, 100)->DisplayLabel = u"Razão Social"_s;
    campo(u"Contato"_s, TFieldType::String, 20);
    campo(u"Cargo"_s, TFieldType::String, 20);
    for (const char *n : {"Endereço", "Bairro", "Cidade", "UF"}) campo(QString::fromUtf8(n), TFieldType::String, 30);
    // Percentages are kept as percent, not as fractions: 2.5 means two and a half percent and
    // shows two decimals before the sign. The quotes make the sign plain text in the format.
    for (const char *n : {"PercentualDeDesconto", "PercentualDeMulta", "PercentualDeJuros"})
        campo(QString::fromUtf8(n), TFieldType::Float)->DisplayFormat = u"#0.00'%'"_s;
    for (const char *n : {"DiasParaDesconto", "DiasParaMulta"})
        campo(QString::fromUtf8(n), TFieldType::Smallint)->DisplayFormat = u"#0 'Dias'"_s;
    TField *credito = campo(u"Crédito"_s, TFieldType::Currency);
    credito->Currency = true;
    campo(u"Foto"_s, TFieldType::Blob);
}

// Lays everything on one grid of label and control pairs: columns 0 to 5 hold three pairs a row,
// and column 6 holds the photo. The running row number, linha, decides where each piece lands, so
// a row moved or inserted shifts all that follow it.
void T_fmCNFavorecidosFornecedores::criaPagina()
{
    // The page holds every control at its size: the window grows to show them whole.
    auto *conteudo = tsCampos;
    conteudo_ = conteudo;
    auto *g = new QGridLayout(conteudo);
    int linha = 0;
    // linha is captured by reference, so a pair goes to the row current at the call, not at the
    // definition. The label takes the given column and the control the next one: column 2 with a
    // width of 3 puts the label in 2 and the control in 3 to 5. The buddy link makes the label's &
    // shortcut jump to the control.
    const auto par = [&](const QString &texto, QWidget *controle, int coluna, int largura = 1) {
        auto *l = new QLabel(texto);
        l->setBuddy(controle);
        g->addWidget(l, linha, coluna);
        g->addWidget(controle, linha, coluna + 1, 1, largura);
    };
    const auto edit = [this](const char *nome, const char *campo) {
        return ligadoF(new TDBEdit, nome, dsDados, QString::fromUtf8(campo));
    };
    const auto check = [this](const char *nome, const char *campo, const QString &texto) {
        auto *c = ligadoF(new TDBCheckBox, nome, dsDados, QString::fromUtf8(campo));
        c->setText(texto);
        return c;
    };
    edCodigo = edit("edCodigo", "Código");
    edNome = edit("edNome", "Nome");
    par(u"&Código:"_s, edCodigo, 0);
    par(u"&Nome:"_s, edNome, 2, 3);
    ++linha;
    edApelido = edit("edApelido", "Apelido");
    par(u"Nome abre&viado:"_s, edApelido, 0);
    edDataDaInclusao = edit("edDataDaInclusao", "DataDaInclusão");
    edDataDeEdicao = edit("edDataDeEdicao", "DataDeEdição");
    par(u"Inclusão:"_s, edDataDaInclusao, 2);
    par(u"Edição:"_s, edDataDeEdicao, 4);
    ++linha;
    chAtivo = check("chAtivo", "Ativo", u"&Ativo:"_s);
    g->addWidget(chAtivo, linha, 0);
    edDataDoAfastamento = edit("edDataDoAfastamento", "DataDoAfastamento");
    g->addWidget(edDataDoAfastamento, linha, 1);
    TDataSource *fonte = nullptr;
    qeUnidades = new TQuery(this);
    qeUnidades->setObjectName(u"qeUnidades"_s);
    qeUnidades->LockType = ltReadOnly;
    // Nome is renamed to Descrição so that this list has the same two columns, Código and
    // Descrição, as the payment plan list further down.
    qeUnidades->SetSQL(u"SELECT Código, Nome AS Descrição FROM Unidades ORDER BY Nome"_s);
    fonte = new TDataSource(this);
    fonte->SetDataSet(qeUnidades);
    fonte->Tag |= 1;
    cbUnidade = ligadoF(new TDBLookupComboBox, "cbUnidade", dsDados, u"Unidade"_s);
    fmDBSimples::LigaLista(cbUnidade, dsDados, u"Unidade"_s, fonte);
    par(u"&Unidade:"_s, cbUnidade, 2);
    ++linha;
    // The photo beside the identification: "···" shows it whole, or reads one when empty.
    imFoto = ligadoF(new TDBFoto(u"Imagens (*.bmp *.png *.jpg *.jpeg *.gif);;Todos os arquivos (*)"_s), "imFoto", dsDados,
                     u"Foto"_s);
    buFoto = new QToolButton;
    buFoto->setObjectName(u"buFoto"_s);
    buFoto->setText(u"···"_s);
    chAjustar = new QCheckBox(u"A&justar"_s);
    chAjustar->setObjectName(u"chAjustar"_s);
    // The stored choice is applied before the toggled handler is connected, so restoring it does
    // not write it back. For the same reason SetAjustar has to be called by hand on the next line.
    chAjustar->setChecked(ReadControlConfig(chAjustar, true));
    imFoto->SetAjustar(chAjustar->isChecked());
    auto *foto = new QVBoxLayout;
    foto->addWidget(imFoto);
    auto *botoesDaFoto = new QHBoxLayout;
    botoesDaFoto->addWidget(chAjustar);
    botoesDaFoto->addWidget(buFoto);
    foto->addLayout(botoesDaFoto);
    foto->addStretch(1);
    // Spans rows 0 to 5 of column 6, beside the pairs. A pair that reached into column 6 in those
    // rows would overlap the photo.
    g->addLayout(foto, 0, 6, 6, 1);
    fm::Handle(buFoto, &QToolButton::clicked, this, [this] {
        if (const QImage imagem = imFoto->Imagem(); !imagem.isNull()) fmDLImageView::ImageView(u"Foto"_s, imagem);
        else imFoto->LerDoArquivo();
    });
    fm::Handle(chAjustar, &QCheckBox::toggled, this, [this](bool ajustar) {
        imFoto->SetAjustar(ajustar);
        WriteControlConfig(chAjustar, ajustar);
    });
    chFuncionario = check("chFuncionario", "Funcionário", u"&Funcionário"_s);
    chVendedor = check("chVendedor", "Vendedor", u"&"_s + Funcoes::Nomenclatura2(u"Vendedor"_s));
    chTransportador = check("chTransportador", "Transportador", u"&Transportador"_s);
    chUsuario = check("chUsuario", "Usuário", u"&Usuário"_s);
    g->addWidget(chFuncionario, linha, 0);
    g->addWidget(chVendedor, linha, 1);
    g->addWidget(chTransportador, linha, 2);
    g->addWidget(chUsuario, linha, 3);
    edSenha = new QLineEdit;
    edSenha->setObjectName(u"edSenha"_s);
    edSenha->setEchoMode(QLineEdit::Password);
    // The upper limit on a password is held only here, by the edit; the lower limit of 4 is
    // checked in antesDeGravar. Neither password edit is bound to a field, so the typed text does
    // not enter the dataset by itself.
    edSenha->setMaxLength(16);
    edConfirmaSenha = new QLineEdit;
    edConfirmaSenha->setObjectName(u"edConfirmaSenha"_s);
    edConfirmaSenha->setEchoMode(QLineEdit::Password);
    edConfirmaSenha->setMaxLength(16);
    ++linha;
    par(u"&Senha:"_s, edSenha, 0);
    par(u"Confirmação:"_s, edConfirmaSenha, 2);
    ++linha;
    auto *titulo = new QLabel(u"Endereço "_s);
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);
    g->addWidget(titulo, linha++, 0);
    edCEP = edit("edCEP", "CEP");
    par(u"CE&P:"_s, edCEP, 0);
    edEndereco = edit("edEndereco", "Endereço");
    par(u"&Logradouro:"_s, edEndereco, 2, 3);
    ++linha;
    edNumero = edit("edNumero", "Número");
    edComplemento = edit("edComplemento", "Complemento");
    edBairro = edit("edBairro", "Bairro");
    par(u"Núme&ro:"_s, edNumero, 0);
    par(u"Co&mplemento:"_s, edComplemento, 2);
    par(u"&Bairro:"_s, edBairro, 4);
    ++linha;
    edCidade = edit("edCidade", "Cidade");
    par(u"C&idade:"_s, edCidade, 0);
    cbUF = ligadoF(new TDBComboBox, "cbUF", dsDados, u"UF"_s);
    cbUF->addItems({u"AC"_s, u"AL"_s, u"AM"_s, u"AP"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"FN"_s, u"GO"_s,
                    u"MA"_s, u"MG"_s, u"MS"_s, u"MT"_s, u"PA"_s, u"PB"_s, u"PE"_s, u"PI"_s, u"PR"_s, u"RJ"_s,
                    u"RN"_s, u"RO"_s, u"RR"_s, u"RS"_s, u"SC"_s, u"SE"_s, u"SP"_s, u"TO"_s});
    cbUF->SetDropDown(false);
    par(u"&UF:"_s, cbUF, 2);
    edReferencia = edit("edReferencia", "Referência");
    par(u"&Referência:"_s, edReferencia, 4);
    ++linha;
    edTelefones = edit("edTelefones", "Telefones");
    edFAX = edit("edFAX", "FAX");
    edEMail = edit("edEMail", "EMail");
    par(u"Tele&fones:"_s, edTelefones, 0);
    par(u"&FAX:"_s, edFAX, 2);
    par(u"E-mai&l:"_s, edEMail, 4);
    ++linha;
    auto *documentos = new QLabel(u"Documentação "_s);
    documentos->setFont(negrito);
    g->addWidget(documentos, linha++, 0);
    edCNPJ = edit("edCNPJ", "CNPJ");
    edIE = edit("edIE", "IE");
    edRazaoSocial = edit("edRazaoSocial", "RazãoSocial");
    par(u"CNP&J:"_s, edCNPJ, 0);
    par(u"&IE:"_s, edIE, 2);
    par(u"Ra&zão Social:"_s, edRazaoSocial, 4);
    ++linha;
    edContato = edit("edContato", "Contato");
    par(u"C&ontato:"_s, edContato, 0);
    cbCargo = ligadoF(new TDBComboBox, "cbCargo", dsDados, u"Cargo"_s);
    cbCargo->SetDropDown(true);
    par(u"Car&go:"_s, cbCargo, 2);
    ++linha;
    edCPF = edit("edCPF", "CPF");
    edRG = edit("edRG", "RG");
    edDataDeNascimento = edit("edDataDeNascimento", "DataDeNascimento");
    par(u"CP&F:"_s, edCPF, 0);
    par(u"&RG:"_s, edRG, 2);
    par(u"&Nascimento:"_s, edDataDeNascimento, 4);
    ++linha;
    cbSexo = ligadoF(new TDBLookupComboBox, "cbSexo", dsDados, u"Sexo"_s);
    // A fixed list rather than a query: the row stores 1 or 2 in Sexo, and the texts exist only on
    // screen. Changing these numbers would change the meaning of rows already saved.
    fmDBSimples::LigaLista(cbSexo, dsDados, u"Sexo"_s,
                           fmDBSimples::ListaFixa(this, {{1, u"Masculino"_s}, {2, u"Feminino"_s}}, TFieldType::Integer));
    par(u"&Sexo:"_s, cbSexo, 0);
    ++linha;
    auto *credito = new QLabel(u"Crédito "_s);
    credito->setFont(negrito);
    g->addWidget(credito, linha++, 0);
    edPercentualDeDesconto = edit("edPercentualDeDesconto", "PercentualDeDesconto");
    edDiasParaDesconto = edit("edDiasParaDesconto", "DiasParaDesconto");
    edPercentualDeMulta = edit("edPercentualDeMulta", "PercentualDeMulta");
    par(u"&Desconto:"_s, edPercentualDeDesconto, 0);
    par(u"A&té:"_s, edDiasParaDesconto, 2);
    par(u"&Multa:"_s, edPercentualDeMulta, 4);
    ++linha;
    edDiasParaMulta = edit("edDiasParaMulta", "DiasParaMulta");
    edPercentualDeJuros = edit("edPercentualDeJuros", "PercentualDeJuros");
    edCredito = edit("edCredito", "Crédito");
    par(u"A&pós:"_s, edDiasParaMulta, 0);
    par(u"&Juros:"_s, edPercentualDeJuros, 2);
    par(u"Crédit&o:"_s, edCredito, 4);
    ++linha;
    qePlanos = new TQuery(this);
    qePlanos->setObjectName(u"qePlanos"_s);
    qePlanos->LockType = ltReadOnly;
    qePlanos->SetSQL(u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY Descrição"_s);
    auto *planos = new TDataSource(this);
    planos->SetDataSet(qePlanos);
    planos->Tag |= 1;
    cbPlanoDePagamento = ligadoF(new TDBLookupComboBox, "cbPlanoDePagamento", dsDados, u"PlanoDePagamento"_s);
    fmDBSimples::LigaLista(cbPlanoDePagamento, dsDados, u"PlanoDePagamento"_s, planos);
    par(u"&Plano de pagamento preferencial:"_s, cbPlanoDePagamento, 0, 3);
    ++linha;
    auto *obs = new QLabel(u"&Observações: "_s);
    obs->setFont(negrito);
    g->addWidget(obs, linha++, 0);
    meObservacoes = ligadoF(new TDBMemo, "meObservacoes", dsDados, u"Observações"_s);
    obs->setBuddy(meObservacoes);
    // Six columns wide, so the memo runs under the three pairs of columns 0 to 5.
    g->addWidget(meObservacoes, linha++, 0, 1, 6);
}

// Opens the lookup lists before the base class shows the form, skipping those already open. It
// then hides the tabs absent from PaginasVisiveis, hands over the steps for deletion and save, and
// ends with a full pass of the rules so the controls match the row on display.
void T_fmCNFavorecidosFornecedores::FormShow()
{
    for (TQuery *q : {qeUnidades, qePlanos})
        if (!q->Active()) q->Open();
    T_fmCNFavorecidos::FormShow();
    const QList<QWidget *> visiveis = PaginasVisiveis();
    for (QWidget *p : {tsOcorrencias, tsContas, tsLancamentos})
        pcCampos->setTabVisible(pcCampos->indexOf(p), visiveis.contains(p));
    // preparaExclusao and depoisDeGravar enter here and not through the constructor's hooks. The
    // third step repeats the GetInfoFornecedor call with "@" that also closes depoisDeGravar.
    EmbrulhaGravacao([this](TDataSet *d) { preparaExclusao(d); }, [this](TDataSet *d) { depoisDeGravar(d); }, [] {
        FuncoesInfo::TInfoFavorecido i;
        FuncoesInfo::GetInfoFornecedor(u"@"_s, i);
    });
    aplicaRegras(nullptr);
}

// A null Field means the change concerns the whole row rather than one column. In that case the
// password edits are emptied, so a password typed for one supplier cannot be saved into another's
// row.
void T_fmCNFavorecidosFornecedores::dsDadosDataChange(TField *Field)
{
    T_fmCNFavorecidos::dsDadosDataChange(Field);
    aplicaRegras(Field);
    if (!Field) {
        edSenha->clear();
        edConfirmaSenha->clear();
        // Only an administrator or the user himself sets a user's password.
        const bool editando = qeDados->isEditing();
        // Active and IsEmpty are tested first because the code can only be read from a present
        // row. The next test is ordered likewise: with editando false, Usuário is not read at all.
        const bool proprio = qeDados->Active() && !qeDados->IsEmpty() &&
                             qeDados->FieldByName(u"Código"_s)->AsString() == usuarioLogado();
        // While editing, anyone with access may type a password for a row that is not a user. The
        // box may be ticked after this test, so antesDeGravar checks the right again at the save.
        const bool pode = editando && (administrador() || proprio || !qeDados->FieldByName(u"Usuário"_s)->AsBoolean());
        edSenha->setEnabled(pode);
        edConfirmaSenha->setEnabled(pode);
    }
}

// Opens and locks controls according to the row. With a null Field each rule runs; with a field,
// only the rules naming it do. A change in CEP, for instance, touches the address controls and
// leaves the discount ones alone. A new rule must name in eh each field its condition reads, or it
// will go stale until the next full pass.
void T_fmCNFavorecidosFornecedores::aplicaRegras(TField *Field)
{
    if (!qeDados->Active() || !FormControlsEnabled()) return;
    const auto eh = [Field](std::initializer_list<const char *> nomes) {
        if (!Field) return true;
        for (const char *n : nomes)
            if (Field->FieldName().compare(QString::fromUtf8(n), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const auto campo = [this](const char *nome) { return qeDados->FieldByName(QString::fromUtf8(nome)); };
    // Null, blanks only and a zero in a Float field all count as not filled. A CNPJ of 0 therefore
    // leaves the personal documents open, and a discount of 0 locks its day limit.
    const auto preenchido = [&](const char *nome) {
        TField *f = campo(nome);
        return !f->IsNull() && !f->AsString().trimmed().isEmpty() && !(f->DataType() == TFieldType::Float && f->AsFloat() == 0);
    };
    using FuncoesForm::caKeepValues;
    using FuncoesForm::caRequired;
    // These depend on the dataset state and on the session, not on a column's value, so they are
    // decided only on a full pass. The code can be typed only while inserting.
    if (!Field) {
        CtrlAccess({edCodigo}, qeDados->State() == dsInsert, caKeepValues);
        CtrlAccess({edDataDaInclusao, edDataDeEdicao}, false, caKeepValues);
        // Only an administrator makes or unmakes a user.
        CtrlAccess({chUsuario}, administrador(), caKeepValues);
    }
    // With exactly one unit registered there is nothing to choose, so the list is locked once the
    // row has its unit. It stays open while Unidade is null, so that an older row can still be
    // given one.
    if (eh({"Unidade"}))
        CtrlAccess({cbUnidade}, FuncoesGerais::NumeroDeUnidades() != 1 || campo("Unidade")->IsNull(), caKeepValues);
    if (eh({"Ativo"})) CtrlAccess({edDataDoAfastamento}, !campo("Ativo")->AsBoolean());
    // The address depends on the CEP: without it the seven controls are closed, and with it
    // street, district, city and state become required while number, complement and reference stay
    // optional.
    if (eh({"CEP"})) {
        const bool cep = preenchido("CEP");
        CtrlAccess({edEndereco, edBairro, edCidade, cbUF}, cep, caRequired);
        CtrlAccess({edNumero, edComplemento, edReferencia}, cep);
    }
    if (eh({"Contato"})) CtrlAccess({cbCargo}, preenchido("Contato"));
    if (eh({"PercentualDeDesconto"})) CtrlAccess({edDiasParaDesconto}, preenchido("PercentualDeDesconto"));
    if (eh({"PercentualDeMulta"})) CtrlAccess({edDiasParaMulta}, preenchido("PercentualDeMulta"));
    aplicaRegrasExtras(Field);
    // Separates companies from persons: a CNPJ opens the company data and closes CPF, RG, birth
    // date and sex, and its absence does the reverse. Contato is named here because the earlier
    // Contato rule also sets cbCargo; running this block afterwards gives the CNPJ the last word
    // on that control.
    if (eh({"CNPJ", "Contato"})) {
        const bool cnpj = preenchido("CNPJ");
        CtrlAccess({edIE}, cnpj);
        CtrlAccess({edRazaoSocial, edContato, cbCargo}, cnpj, caRequired);
        CtrlAccess({edCPF, edRG, edDataDeNascimento, cbSexo}, !cnpj);
    }
}

// On entering an empty short name or company name during editing, suggests the supplier's name.
// The text is selected so that typing replaces it at once. A value already there is left alone,
// and outside editing nothing is written.
void T_fmCNFavorecidosFornecedores::ControlEnter(QWidget *Sender)
{
    T_fmCNFavorecidos::ControlEnter(Sender);
    if (!qeDados->isEditing()) return;
    const QString nome = qeDados->FieldByName(u"Nome"_s)->AsString();
    if (Sender == edApelido && qeDados->FieldByName(u"Apelido"_s)->AsString().isEmpty() && !nome.isEmpty()) {
        // Cut to the field's 20 characters; a name of 35 characters gives its first 20.
        qeDados->FieldByName(u"Apelido"_s)->SetAsString(nome.left(20));
        edApelido->selectAll();
    } else if (Sender == edRazaoSocial && qeDados->FieldByName(u"RazãoSocial"_s)->AsString().isEmpty() && !nome.isEmpty()) {
        qeDados->FieldByName(u"RazãoSocial"_s)->SetAsString(nome.left(100));
        edRazaoSocial->selectAll();
    }
}

// Runs as the OnSetText of Nome, so a refusal comes when the name is entered, before the save. The
// check applies only in dsEdit: the name of a row being inserted may be typed freely, even with
// Usuário ticked.
void T_fmCNFavorecidosFornecedores::nomeSetText(TField *Sender, const QString &Text)
{
    TDataSet *d = Sender->DataSet();
    // A user's name is his login: only an administrator or the user himself renames it.
    if (d->State() == dsEdit && d->FieldByName(u"Usuário"_s)->AsBoolean() && !administrador() &&
        d->FieldByName(u"Código"_s)->AsString() != usuarioLogado())
        FuncoesForm::FieldValidateError(Sender, kNomeDeOutro);
    // An empty text is stored as null, not as an empty string; Nome is a required field.
    if (Text.isEmpty()) Sender->Clear();
    else Sender->SetAsString(Text);
}

void T_fmCNFavorecidosFornecedores::novoRegistro(TDataSet *d)
{
    d->FieldByName(u"Status"_s)->SetAsInteger(0);
    d->FieldByName(u"Ativo"_s)->SetAsBoolean(true);
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    d->FieldByName(u"DataDaInclusão"_s)->SetValue(agora);
    d->FieldByName(u"DataDeEdição"_s)->SetValue(agora);
    // A local unit of zero or less means there is none to propose, and Unidade stays null, which
    // keeps its list open in aplicaRegras.
    if (const qint16 unidade = Funcoes::UnidadeLocal(); unidade > 0) d->FieldByName(u"Unidade"_s)->SetAsInteger(unidade);
    for (const char *n : {"Funcionário", "Vendedor", "Transportador", "Usuário"})
        d->FieldByName(QString::fromUtf8(n))->SetAsBoolean(false);
    // A new row starts as not a user and active. Ticking Usuário before the first save thus counts
    // as a change, asks for an administrator and is audited like any other.
    usuarioOriginal_ = false;
    ativoOriginal_ = true;
}

// True when the supplier has a row for rule 1 that the Status condition does not exclude. It looks
// at neither Ativo nor Usuário, so callers that care about those must test them. If the query
// returned no row, value(0) would yield an empty value, hence 0 and false.
bool T_fmCNFavorecidosFornecedores::EhAdministrador(qint32 Fornecedor)
{
    return TConnection::Default()
               ->Select(u"SELECT COUNT(*) FROM Fornecedores_Regras R JOIN Fornecedores F ON R.Fornecedor = F.Código "
                        "WHERE (R.Regra = 1) AND (R.Fornecedor = :F) AND NOT "_s
                            + DataBase::SrvByteInByteSet(1, u"R.Status"_s, false),
                        {Fornecedor})
               .rows.value(0)
               .value(0)
               .toInt() > 0;
}

// Counts the administrators left if Exceto were gone. Unlike EhAdministrador it demands an active
// supplier who is still a user, since one who is disabled could not take over. Callers only
// compare the result with zero.
int T_fmCNFavorecidosFornecedores::OutrosAdministradores(qint32 Exceto)
{
    return TConnection::Default()
        ->Select(u"SELECT COUNT(*) FROM Fornecedores_Regras R JOIN Fornecedores F ON R.Fornecedor = F.Código "
                 "WHERE (R.Regra = 1) AND (R.Fornecedor <> :F) AND (F.Ativo = :A) AND (F.Usuário = :U) AND NOT "_s
                     + DataBase::SrvByteInByteSet(1, u"R.Status"_s, false),
                 {Exceto, true, true})
        .rows.value(0)
        .value(0)
        .toInt();
}

// Checks rights and password before the row is written, and gathers the audit lines. No return
// follows the refusals, so the method relies on the error helpers throwing: one that came back
// would let the save go on.
void T_fmCNFavorecidosFornecedores::antesDeGravar(TDataSet *d)
{
    const bool inserindo = d->State() == dsInsert;
    const qint32 codigo = d->FieldByName(u"Código"_s)->AsInteger();
    const bool usuario = d->FieldByName(u"Usuário"_s)->AsBoolean();
    const bool ativo = d->FieldByName(u"Ativo"_s)->AsBoolean();
    // Emptied at the start, so lines gathered by an earlier save that was refused halfway are not
    // written with this one.
    auditoria_.clear();
    if (!inserindo) FuncoesInfo::QueryFornecedoresX(Funcoes::VarNull());

    // Making or unmaking a user is an administrator's act.
    if (usuario != usuarioOriginal_) {
        if (!administrador()) FuncoesForm::FieldValidateError(d->FieldByName(u"Usuário"_s),
                                                              u"Desculpe, somente um administrador pode alterar o campo 'Usuário'."_s);
        auditoria_ << (usuario ? u"Usuário habilitado"_s : u"Usuário desabilitado"_s);
    }
    // The last enabled administrator stays a user and active.
    if (!inserindo && usuarioOriginal_ && ativoOriginal_ && (!usuario || !ativo) && EhAdministrador(codigo) &&
        OutrosAdministradores(codigo) == 0)
        Funcoes::MyException(kUltimoAdministrador);

    // Both edits empty keep the present hash; text in either one starts the check. A confirmation
    // typed alone fails on length, since the password has size 0. "abc" is refused and "abcd"
    // passes if repeated exactly. Only the hash goes to the row, and the focus moves to the edit
    // to be corrected.
    const QString senha = edSenha->text();
    const QString confirmacao = edConfirmaSenha->text();
    if (!senha.isEmpty() || !confirmacao.isEmpty()) {
        if (usuario && !administrador() && d->FieldByName(u"Código"_s)->AsString() != usuarioLogado())
            Funcoes::MyExcept_Sorry(u"somente um administrador ou o próprio usuário pode alterar a senha."_s);
        if (senha.size() < 4) {
            edSenha->setFocus();
            Funcoes::MyExcept(kSenhaCurtaDoFornecedor);
        }
        if (senha != confirmacao) {
            edConfirmaSenha->setFocus();
            Funcoes::MyExcept_Please(u"repita a nova senha no campo 'Confirmação'."_s);
        }
        d->FieldByName(u"Senha"_s)->SetAsString(Senhas::HashSenha(senha));
        auditoria_ << u"Senha alterada"_s;
    }
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    // Replaces the time novoRegistro proposed, so the inclusion date is the moment of saving and
    // not the moment the form was opened for typing.
    if (inserindo) d->FieldByName(u"DataDaInclusão"_s)->SetValue(agora);
    d->FieldByName(u"DataDeEdição"_s)->SetValue(agora);
}

// Writes the audit only after the row is stored, so a refused save leaves no entry. A line reads
// like "Senha alterada: 7 - " followed by the name. The original flags then take the saved values,
// ready for the next comparison.
void T_fmCNFavorecidosFornecedores::depoisDeGravar(TDataSet *d)
{
    edSenha->clear();
    edConfirmaSenha->clear();
    const QString codigo = d->FieldByName(u"Código"_s)->AsString();
    for (const QString &o : std::as_const(auditoria_))
        dm::NovaAuditagem(u"Fornecedores"_s, u"Alteração"_s, o + u": "_s + codigo + u" - "_s + d->FieldByName(u"Nome"_s)->AsString());
    auditoria_.clear();
    usuarioOriginal_ = d->FieldByName(u"Usuário"_s)->AsBoolean();
    ativoOriginal_ = d->FieldByName(u"Ativo"_s)->AsBoolean();
    FuncoesInfo::TInfoFavorecido i;
    FuncoesInfo::GetInfoFornecedor(u"@"_s, i);
}

// Gives up the code that ReservaCodigo took on insertion. It is called for any cancel, an edit
// included, without looking at the state. The typed passwords are dropped with the rest of the
// changes.
void T_fmCNFavorecidosFornecedores::antesDeCancelar(TDataSet *d)
{
    DevolveCodigo(d);
    edSenha->clear();
    edConfirmaSenha->clear();
}

// Runs ahead of the deletion and deals with what points to the supplier; the row itself is not
// removed here. Refusals and the user's confirmation come first, so that when any of them stops
// the deletion, IniciaExclusao has not been called and no reference has been touched.
void T_fmCNFavorecidosFornecedores::preparaExclusao(TDataSet *d)
{
    const QVariant codigo = d->FieldByName(u"Código"_s)->Value();
    const qint32 numero = Funcoes::VarAsInteger(codigo);
    if (d->FieldByName(u"Usuário"_s)->AsBoolean() && !administrador())
        Funcoes::MyExcept_Sorry(u"somente um administrador pode excluir um usuário."_s);
    // An administrator with no other active one cannot be deleted: if 7 is the only one,
    // OutrosAdministradores(7) gives 0 and the deletion stops. With a second active one it gives 1
    // and goes on.
    if (EhAdministrador(numero) && OutrosAdministradores(numero) == 0) Funcoes::MyException(kExcluiUltimo);
    QVariant destino = Funcoes::VarNull();
    if (!fmCNZExclusao::ConfirmarExclusao(u"Fornecedores"_s, u"Código"_s, codigo, QString(), d->FieldByName(u"Nome"_s)->AsString(),
                                          destino))
        throw EAbort();
    IniciaExclusao();
    // The user's groups and the supplier's product lines go with him; every other reference
    // moves to the row chosen.
    const QStringList apagar = {u"Fornecedores_Regras;Fornecedor"_s, u"Produtos_Fornecedor;Fornecedor"_s,
                                u"Produtos_Fornecedores;Fornecedor"_s};
    // With a destination chosen, both lists go to TransfereReferencias in one call. Each entry is
    // "table;column", so a new table that refers to suppliers must be added to one of the lists.
    // Lançamentos and Mensagens appear twice because two of their columns can hold a supplier.
    if (!Funcoes::VarIsNullOrEmpty(destino)) {
        Favorecidos::TransfereReferencias(
            u"Fornecedores"_s, codigo, destino,
            {u"Auditoria;Usuário"_s, u"Conexões;Usuário"_s, u"Históricos;Fornecedor"_s, u"Lançamentos;Fornecedor"_s,
             u"Lançamentos;Transportador"_s, u"Mensagens;Remetente"_s, u"Mensagens;Destinatário"_s, u"Pedidos;Vendedor"_s,
             u"Produtos;Fornecedor"_s, u"Ocorrências;Fornecedor"_s},
            apagar);
    } else {
        for (const QString &r : apagar) {
            // "Produtos_Fornecedor;Fornecedor" splits into the table before the semicolon and the
            // column after it. The existence test skips a table this database does not have, where
            // the delete would fail.
            const QString tabela = r.section(u';', 0, 0);
            if (DataBase::TableExists(tabela)) DataBase::DeleteQuery(tabela, r.section(u';', 1, 1), codigo);
        }
    }
    dm::NovaAuditagem(u"Fornecedores"_s, u"Exclusão"_s, Funcoes::VarAsString(codigo) + u" - "_s + d->FieldByName(u"Nome"_s)->AsString());
}

// Without bit 64 in the form's access the action ends silently, with no message. The constructor
// hides the button, but the right is still tested here.
void T_fmCNFavorecidosFornecedores::acMSExcelExecute()
{
    if (!(FormAccess() & 64)) return;
    DataBaseForm::ExcelQueryView(u"SELECT * FROM Fornecedores ORDER BY Nome"_s);
}

// Issues a receipt for the account selected in qeContas, and does nothing when the list is closed
// or empty. Only debit accounts are accepted, the same -1 that is then passed on to the receipt.
void T_fmCNFavorecidosFornecedores::acSubAutorizacaoExecute()
{
    if (!qeContas->Active() || qeContas->IsEmpty()) return;
    if (qeContas->FieldByName(u"Natureza"_s)->AsInteger() != -1)
        Funcoes::MyExcept_Sorry(u"só possível emitir uma autorização de pagamento para contas de débito."_s);
    const Currency valor = qeContas->FieldByName(u"ValorDaConta"_s)->AsCurrency() + qeContas->FieldByName(u"Acréscimos"_s)->AsCurrency()
                           - qeContas->FieldByName(u"Descontos"_s)->AsCurrency();
    rlRecibo_New::EmitirReciboIndividual(0, {qeContas->FieldByName(u"Conta"_s)->AsInteger()}, -1, Funcoes::UnidadeLocal(),
                                         TDateTime::now(), valor, qeDados->FieldByName(u"Nome"_s)->AsString());
}
