/*
 * Runs the window where sheets of counted products are typed and stored for the open stock count.
 * Cria makes sure a count is open before building the window, and FormCreate loads it into
 * Balanco, which storing, reporting, closing and giving up then read. Closing shows a computed
 * position, writes it after the operator confirms, and shows a fresh one when the count changed in
 * between. The button handlers may throw: their connections pass exceptions to
 * fm::HandleException.
 */
#include "stock/fmDSLIBalancos.h"

#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "stock/fmDSLIBalancos_AB.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace BalancosJanela {

// Opens a file with the desktop's program (no shell); tests replace it.
std::function<bool(const QUrl &)> AbreArquivo = [](const QUrl &u) { return QDesktopServices::openUrl(u); };

} // namespace BalancosJanela

T_fmDSLIBalancos::T_fmDSLIBalancos(QWidget *parent) : T_fmDSL(parent)
{
    setObjectName(u"fmDSLIBalancos"_s);
    setWindowTitle(u"Balanços"_s);
    tbPedidos->AddFieldDef(u"Memorando"_s, TFieldType::String, 60);
    tbPedidos->AddField(u"Memorando"_s, TFieldType::String, fkData, 60)->DisplayLabel = u"Memorando"_s;
    edMemorando = Caixa<TDBEdit>(pnCampos, u"edMemorando"_s, dsPedidos, u"Memorando"_s);
    edMemorando->setToolTip(u"Informe o memorando do lançamento."_s);
    auto *linha = new QHBoxLayout;
    linha->addWidget(FuncoesForm::Rotulo(u"&Memorando:"_s, edMemorando, pnCampos));
    linha->addWidget(edMemorando, 1);
    const auto botao = [this, linha](QPushButton *&b, const char *nome, const char *texto, const char *dica) {
        b = new QPushButton(QString::fromUtf8(texto), pnCampos);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(QString::fromUtf8(dica));
        // In a Qt dialog an auto-default button can answer the Enter key; with this off, Enter
        // pressed while typing a sheet does not trigger one of these commands.
        b->setAutoDefault(false);
        linha->addWidget(b);
    };
    botao(buPosicaoDoBalanco, "buPosicaoDoBalanco", "Posição", "Posição do balanço.");
    botao(buEncerrar, "buEncerrar", "Encerrar", "Encerrar o balanço.");
    botao(buCancelarBalanco, "buCancelarBalanco", "Desistir", "Desiste do balanço atual.");
    botao(buAjuda, "buAjuda", "Ajuda", "Assista ao vídeo de ajuda dos balanços.");
    if (auto *raiz = qobject_cast<QVBoxLayout *>(pnCampos->layout())) raiz->insertLayout(0, linha);
    // Qt does not support exceptions leaving a slot, so each click runs inside this wrapper and a
    // refusal ends in fm::HandleException.
    const auto protege = [this](std::function<void()> f) {
        return [f] {
            try {
                f();
            } catch (...) {
                fm::HandleException();
            }
        };
    };
    connect(buPosicaoDoBalanco, &QPushButton::clicked, this, protege([this] { buEncerrarClick(false); }));
    connect(buEncerrar, &QPushButton::clicked, this, protege([this] { buEncerrarClick(true); }));
    connect(buCancelarBalanco, &QPushButton::clicked, this, protege([this] { buCancelarBalancoClick(); }));
    connect(buAjuda, &QPushButton::clicked, this, protege([this] { Ajuda(); }));
}

void T_fmDSLIBalancos::FormCreate()
{
    // A product may be counted as zero.
    tbProdutos->FieldByName(u"QDE"_s)->Tag |= ZeroEhValor;
    Finalidade = FuncoesBusca::fiBalanco;
    T_fmDSL::FormCreate();
    // Aberto fills Balanco when it finds an open count. After the dialog opens one, the loop asks
    // again, so the data come from the same call in both cases. Declining sets the tag to -1 and
    // leaves before the price level and the title are set.
    while (!Balancos::Aberto(Balanco)) {
        if (!fmDSLIBalancos_AB::InicieUmBalanco()) {
            FuncoesForm::SetTag(this, -1);
            return;
        }
    }
    NivelDePreco = Balanco.Preco;
    setWindowTitle(u"Balanço: "_s + FuncoesGerais::MultID(Balanco.Codigo) + u";Unidade: "_s + Balanco.NomeDaUnidade +
                   u";Setor: "_s + Balanco.NomeDoSetor);
}

// Runs after the base class has handled the typed product and then decides how the quantity is
// reached. With edQDE disabled a zero quantity becomes 1, since nobody could type one. A quantity
// of zero gives the box StrongFocus, so Tab stops there; any other value gives ClickFocus, so Tab
// skips it and the mouse still reaches it.
void T_fmDSLIBalancos::ProdutoSetText(TField *Sender, const QString &Text)
{
    T_fmDSL::ProdutoSetText(Sender, Text);
    if (Carregando || Text.trimmed().isEmpty()) return;
    TField *qde = tbProdutos->FieldByName(u"QDE"_s);
    if (!edQDE->isEnabled() && qde->AsFloat() == 0) qde->SetAsFloat(1);
    edQDE->setFocusPolicy(qde->AsFloat() == 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

// The count is settled before the constructor runs, so declining leaves no half-built window to
// destroy. The local b serves the test alone; FormCreate reads the count again into Balanco.
T_fmDSLIBalancos *T_fmDSLIBalancos::Cria(QWidget *parent)
{
    Balancos::TBalanco b;
    while (!Balancos::Aberto(b))
        if (!fmDSLIBalancos_AB::InicieUmBalanco()) return nullptr;
    return new T_fmDSLIBalancos(parent);
}

int T_fmDSLIBalancos::Colunas()
{
    TCustomImpressoraDoCaixa *p = ImpressoraDoCaixa::Global();
    const int c = p ? p->Colunas() : 0;
    return c > 0 ? c : 40;
}

// Builds two lists in one pass over the sheet: linhas keeps one entry per typed line for the
// inventory, itens merges equal products for the printout. Product 7 typed with 2 and again with 3
// gives two entries in linhas and one item with quantity 5.
void T_fmDSLIBalancos::Gravar()
{
    QList<QPair<qint32, double>> linhas;
    struct TItem {
        TImpProduto Produto;
        bool Valido = true;
    };
    QList<TItem> itens;
    TField *produto = tbProdutos->FieldByName(u"Produto"_s), *qde = tbProdutos->FieldByName(u"QDE"_s);
    for (tbProdutos->First(); !tbProdutos->Eof(); tbProdutos->Next()) {
        if (produto->IsNull()) continue;
        linhas << qMakePair(produto->AsInteger(), qde->AsFloat());
        const Currency preco = tbProdutos->FieldByName(u"Preço"_s)->AsCurrency();
        const double fator = tbProdutos->FieldByName(u"UNFator"_s)->AsFloat();
        auto it = std::find_if(itens.begin(), itens.end(), [&](const TItem &i) { return i.Produto.Produto == produto->AsInteger(); });
        if (it == itens.end()) {
            TItem i;
            i.Produto.Produto = produto->AsInteger();
            i.Produto.Descricao = tbProdutos->FieldByName(u"Descrição"_s)->AsString();
            i.Produto.Referencia = tbProdutos->FieldByName(u"Referência"_s)->AsString();
            i.Produto.UN = tbProdutos->FieldByName(u"UN"_s)->AsString();
            i.Produto.UNFator = float(fator);
            i.Produto.Preco = preco;
            i.Produto.QDE = qde->AsFloat();
            i.Produto.PrecoTotal = tbProdutos->FieldByName(u"Total"_s)->AsCurrency();
            itens << i;
        } else {
            // A merged line makes sense only if price and unit factor agree; a difference marks
            // the item and the print step refuses it. The factor is compared as float because it
            // was stored as one: 0.1 as a double would differ from its own float copy.
            if (it->Produto.Preco != preco || it->Produto.UNFator != float(fator)) it->Valido = false;
            it->Produto.QDE += qde->AsFloat();
            it->Produto.PrecoTotal += tbProdutos->FieldByName(u"Total"_s)->AsCurrency();
        }
    }
    const qint32 inventario = Balancos::GravaInventario(Balanco.Codigo, tbPedidos->FieldByName(u"Memorando"_s)->AsString(), linhas);
    TCustomImpressoraDoCaixa *p = ImpressoraDoCaixa::Global();
    if (!p) return;
    // The sheet is stored: a failing printer is told and the window goes on.
    try {
        // All items are checked before AbreDocumento, so a marked one stops the printing before a
        // document is begun.
        for (const TItem &i : std::as_const(itens))
            if (!i.Valido) Funcoes::MyExcept(u"Erro de execução não reconhecido.\nContate o suporte."_s);
        p->AbreDocumento(8, 0, inventario, 0, false);
        for (const TItem &i : std::as_const(itens)) p->VendeItem(i.Produto);
        TImpDocumento d;
        d.Tipo = 8;
        d.NaoImprimir = !ImprimirNota;
        d.Lancamento = inventario;
        d.Titulo = u"INVENTÁRIO"_s;
        d.Corpo = u"Setor: "_s + Balanco.NomeDoSetor + u'\n' + tbPedidos->FieldByName(u"Memorando"_s)->DisplayText();
        p->FechaDocumento(d);
    } catch (...) {
        fm::HandleException();
    }
}

void T_fmDSLIBalancos::buEncerrarClick(bool Encerrar)
{
    QList<Balancos::TLinha> linhas;
    {
        Funcoes::StartWait();
        const auto fim = qScopeGuard([] { Funcoes::StopWait(); });
        linhas = Balancos::Posicao(Balanco);
    }
    // Each turn shows linhas and hands the same linhas to Encerra, so what is written is what the
    // operator confirmed. When Encerra answers Mudou, its newer lines replace them and the
    // operator must confirm again. A position request leaves after the first view.
    for (;;) {
        const QString texto = Balancos::Relatorio(Balanco, linhas, Colunas()).join(u'\n');
        const bool confirmou = ImpressoraDoCaixa_TLView::View(u"Balanço"_s, texto, Encerrar, u"Encerrar"_s);
        if (!Encerrar || !confirmou) return;
        // Written only now, in one short transaction, and only if nothing changed meanwhile.
        const Balancos::TEncerramento r = Balancos::Encerra(Balanco, linhas);
        if (r.Mudou) {
            Funcoes::Alerta(u"O balanço mudou desde a posição mostrada (outra estação informou inventários ou "
                            "movimentou o estoque). Por favor, confira a nova posição antes de encerrar."_s);
            linhas = r.Linhas;
            continue;
        }
        ImpressoraDoCaixa_TLView::View(u"Balanço"_s, Balancos::Relatorio(Balanco, r.Linhas, Colunas(), r.Lancamento).join(u'\n'));
        Confirmed = true;
        close();
        return;
    }
}

// Desiste runs before the voucher is printed: if it throws, nothing is printed and the window
// stays open, while a printer failure is handled here and the window still closes, because the
// count is already given up.
void T_fmDSLIBalancos::buCancelarBalancoClick()
{
    const QString t = windowTitle();
    if (!fmDLSenha::SabeDaSenha(u"Balanços"_s, u"Exclusão"_s, t, u"opEstoqueExc"_s)) return;
    Balancos::Desiste(Balanco.Codigo);
    try {
        if (TCustomImpressoraDoCaixa *p = ImpressoraDoCaixa::Global())
            p->ImprimeDocumento(u"CANCELAMENTO DE BALANÇO"_s, t, 0, false, 0);
    } catch (...) {
        fm::HandleException();
    }
    close();
}

// A missing file and a desktop that refuses to open it give separate messages, both with the full
// path in the platform's own separators.
void T_fmDSLIBalancos::Ajuda()
{
    const QString arquivo = QDir(Funcoes::InfoSessao().PastaDeTrabalho).filePath(u"Help/Balanço.wmv"_s);
    if (!QFileInfo::exists(arquivo)) {
        Funcoes::Alerta(u"O vídeo de ajuda \""_s + QDir::toNativeSeparators(arquivo) + u"\" não foi encontrado."_s);
        return;
    }
    if (!BalancosJanela::AbreArquivo(QUrl::fromLocalFile(arquivo)))
        Funcoes::Alerta(u"Não foi possível abrir o vídeo de ajuda \""_s + QDir::toNativeSeparators(arquivo) + u"\"."_s);
}
