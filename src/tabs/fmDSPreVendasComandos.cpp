// The commands of the open-tabs screen: typed numbers and phones, marking for closing, adding
// and changing orders, the bill, closing, and the tab dialogs.

#include "tabs/fmDSPreVendas.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Autorizacao.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "cash/FuncoesCaixa.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesGravaPedidos.h"
#include "records/FuncoesInfo.h"
#include "shell/dmVendas.h"
#include "shell/Janelas.h"
#include "shell/fmDLMemoView.h"
#include "shell/fmDLMyInputBox.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeWidget>

using namespace Qt::StringLiterals;
using namespace PreVendas;

namespace {

// Builds one command of the screen. The hint text holds two parts split at the first bar:
// "Acima|Sobe um nível na árvore de exibição." gives the tool tip "Acima" and the rest as the
// status bar text. Without a bar the whole text becomes the tool tip and the status text stays
// empty.
QAction *acao(QWidget *dono, const char *nome, const QString &texto, const QKeySequence &atalho, const QString &dica)
{
    auto *a = new QAction(texto, dono);
    a->setObjectName(QString::fromLatin1(nome));
    if (!atalho.isEmpty()) a->setShortcut(atalho);
    // Single keys act only while the screen (or a control in it) has the focus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const int barra = dica.indexOf(u'|');
    a->setToolTip(barra >= 0 ? dica.left(barra) : dica);
    a->setStatusTip(barra >= 0 ? dica.mid(barra + 1) : QString());
    // The widget-with-children context works through the widget that carries the action, so
    // without this call the shortcut of a command that sits on no bar or menu would not fire.
    dono->addAction(a);
    return a;
}

} // namespace

// Creates the commands first, then the menus and the tool bar that show them, and last the
// handlers. The tool bar and the two views must already exist when the handlers run, and
// tbFerramentas must exist before this method is called.
void T_fmDSPreVendas::criaAcoes()
{
    acAdicionar = acao(this, "acAdicionar", u"Adicionar"_s, QKeySequence(Qt::Key_Insert), u"Adicionar|Adiciona um pedido."_s);
    acAdicionarBalcao = acao(this, "acAdicionarBalcao", u"Balcão"_s, QKeySequence(Qt::Key_B),
                             u"Adicionar Balcão|Adiciona um pedido de atendimento do tipo balcão."_s);
    acAdicionarMesa = acao(this, "acAdicionarMesa", u"Mesa"_s, QKeySequence(Qt::Key_M), u"Adicionar Mesa|Adiciona um pedido a uma mesa."_s);
    acAdicionarCartao = acao(this, "acAdicionarCartao", u"Cartão"_s, QKeySequence(Qt::Key_C),
                             u"Adicionar Cartão|Adiciona um pedido a um cartão."_s);
    acAdicionarServico = acao(this, "acAdicionarServico", u"Serviço"_s, QKeySequence(Qt::Key_S),
                              u"Adicionar Serviço|Adiciona um pedido a um serviço."_s);
    acAdicionarApartamento = acao(this, "acAdicionarApartamento", u"Apartamento"_s, QKeySequence(Qt::Key_A),
                                  u"Adicionar Apartamento|Adiciona um pedido a um apartamento."_s);
    acAdicionarDelivery = acao(this, "acAdicionarDelivery", u"Delivery"_s, QKeySequence(Qt::Key_D),
                               u"Adicionar Delivery|Adiciona um pedido de delivery."_s);
    acAdicionarEncomenda = acao(this, "acAdicionarEncomenda", u"Encomenda"_s, QKeySequence(Qt::Key_E),
                                u"Adicionar Encomenda|Adiciona um pedido de encomenda."_s);
    acAdicionarRapidamente = acao(this, "acAdicionarRapidamente", u"Inclusão ultra-rápida"_s, QKeySequence(Qt::Key_U),
                                  u"Adicionar ultra rapidamente|Adiciona vários atendimentos em uma só tela."_s);
    acModificar = acao(this, "acModificar", u"Modificar"_s, QKeySequence(Qt::Key_F2), u"Modificar|Modifica os itens do pedido."_s);
    acExcluir = acao(this, "acExcluir", u"Excluir"_s, QKeySequence(Qt::Key_Delete), u"Excluir|Exclui um pedido ou item do pedido."_s);
    acVisualizar = acao(this, "acVisualizar", u"Visualizar"_s, QKeySequence(Qt::CTRL | Qt::Key_V),
                        u"Visualizar|Mostra o pedido selecionado."_s);
    acLocalizar = acao(this, "acLocalizar", u"Localizar"_s, QKeySequence(Qt::Key_F3), u"Localizar|Localiza texto digitado."_s);
    acImprimir = acao(this, "acImprimir", u"Imprimir"_s, QKeySequence(Qt::CTRL | Qt::Key_P), u"Imprimir|Imprime o pedido selecionado."_s);
    acRefresh = acao(this, "acRefresh", u"Atualizar"_s, QKeySequence(Qt::Key_F5), u"Atualizar|Antecipa a atualização das informações."_s);
    acAcima = acao(this, "acAcima", u"Acima"_s, QKeySequence(Qt::Key_Backspace), u"Acima|Sobe um nível na árvore de exibição."_s);
    acExplorar = acao(this, "acExplorar", u"Explorar"_s, QKeySequence(), u"Explorar|Explora o conteúdo do item selecionado."_s);
    acCheckIn = acao(this, "acCheckIn", u"Check In"_s, QKeySequence(Qt::Key_H), u"Check In|Tela de procedimentos de recepção de clientes."_s);
    acContaImprimir = acao(this, "acContaImprimir", u"Imprimir"_s, QKeySequence(Qt::Key_F11),
                           u"Imprimir Conta|Imprime o lançamento do cliente para conferência."_s);
    // setShortcuts replaces the whole list, so F11, already given to acao above, has to be
    // repeated here beside Shift+F11 or it would be lost.
    acContaImprimir->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::SHIFT | Qt::Key_F11)});
    acContaImprimirParcial = acao(this, "acContaImprimirParcial", QString(), QKeySequence(Qt::Key_F9), QString());
    acContaEncerrar = acao(this, "acContaEncerrar", u"Encerrar"_s, QKeySequence(Qt::Key_F12),
                           u"Encerrar|Encerra a conta do atendimento selecionado."_s);
    acContaDesfazer = acao(this, "acContaDesfazer", u"Desfazer"_s, QKeySequence(Qt::CTRL | Qt::Key_F12),
                           u"Desfazer|Desfaz o encerramento desejado."_s);
    acTransferir = acao(this, "acTransferir", u"Transferir"_s, QKeySequence(Qt::Key_T),
                        u"Transferir|Transfere pedidos e/ou atendimentos entre si."_s);
    acReabrir = acao(this, "acReabrir", u"Reabrir atendimento"_s, QKeySequence(Qt::CTRL | Qt::Key_R),
                     u"Reabrir atendimento|Libera o atendimento selecionado para inclusões/edições"_s);
    acRemover = acao(this, "acRemover", u"Excluir atendimento"_s, QKeySequence(Qt::CTRL | Qt::Key_X),
                     u"Remover Atendimento|Exclui o atendimento e todo o seu conteúdo."_s);
    acEntregar = acao(this, "acEntregar", u"Entregar"_s, QKeySequence(Qt::Key_N), u"Entregar|Faz a entrega de um pedido de tele-entrega."_s);
    acRelatorios = acao(this, "acRelatorios", u"Relatórios"_s, QKeySequence(Qt::Key_P), u"Relatórios|"_s);
    acAtalhos = acao(this, "acAtalhos", u"Atalhos"_s, QKeySequence(Qt::CTRL | Qt::Key_F1),
                     u"Atalhos|Exibe as teclas de atalho para as funções do caixa."_s);
    acAdiantamento = acao(this, "acAdiantamento", u"Adiantamento"_s, QKeySequence(Qt::Key_F8), u"Adiantamento"_s);
    acStatusAtendimento = acao(this, "acStatusAtendimento", u"Status do Atendimento"_s, QKeySequence(Qt::CTRL | Qt::Key_S),
                               u"|Muda o status (ativo/inativo) de um determinado atendimento."_s);
    acConfiguracoes = acao(this, "acConfiguracoes", u"Configurações"_s, QKeySequence(Qt::Key_F), u"Configurações|Configurações de vendas"_s);
    acDesmarcar = acao(this, "acDesmarcar", u"Desmarcar"_s, QKeySequence(Qt::SHIFT | Qt::Key_F9), QString());
    acEnviarMsgImp = acao(this, "acEnviarMsgImp", u"Enviar mensagem impressa"_s, QKeySequence(Qt::Key_F10), QString());
    acMapa = acao(this, "acMapa", u"Mapa"_s, QKeySequence(), u"Google Maps"_s);
    // The commands that depend on the selected list row start disabled, as nothing is selected
    // yet. habilitaComandosDaLista turns them on when a fitting row has the focus; a disabled
    // action ignores both its shortcut and trigger().
    acModificar->setEnabled(false);
    acExcluir->setEnabled(false);
    acVisualizar->setEnabled(false);
    acImprimir->setEnabled(false);
    acExplorar->setEnabled(false);

    pmAdicionar = new QMenu(this);
    pmAdicionar->setObjectName(u"pmAdicionar"_s);
    pmAdicionar->addActions({acAdicionarBalcao, acAdicionarMesa, acAdicionarCartao, acAdicionarServico,
                             acAdicionarApartamento, acAdicionarDelivery, acAdicionarEncomenda});
    pmAdicionar->addSeparator();
    pmAdicionar->addAction(acAdicionarRapidamente);
    acAdicionar->setMenu(pmAdicionar);
    pmRelatorios = new QMenu(this);
    pmRelatorios->setObjectName(u"pmRelatorios"_s);
    QAction *resumo = pmRelatorios->addAction(u"Resumo por atendimento"_s);
    QAction *agenda = pmRelatorios->addAction(u"Agenda de produção"_s);
    QAction *taxas = pmRelatorios->addAction(u"Taxas de entrega"_s);
    acRelatorios->setMenu(pmRelatorios);
    fm::Handle(resumo, &QAction::triggered, this, [] { Janelas::Abre(u"T_fmDSPreVendasRL_ResumoPorAtendimento"_s); });
    fm::Handle(agenda, &QAction::triggered, this, [] { Janelas::Abre(u"T_fmDSPreVendasRL_AgendaDeProducao"_s); });
    fm::Handle(taxas, &QAction::triggered, this, [] { Janelas::Abre(u"T_fmDSPreVendasRL_TaxasDeEntrega"_s); });
    // The production agenda is offered under the same condition as delivering. QAction::changed
    // also fires for text or icon changes, in which case this merely sets the same state again.
    // Both actions start enabled, so they agree before the first signal.
    connect(acEntregar, &QAction::changed, agenda, [this, agenda] { agenda->setEnabled(acEntregar->isEnabled()); });

    // The tool bar's own captions where they differ from the menus'.
    acContaImprimir->setIconText(u"Imprimir conta"_s);
    acReabrir->setIconText(u"Reabrir"_s);
    for (QAction *a : {acAdicionar, acModificar, acExcluir, acVisualizar, acLocalizar, acRefresh, acAcima, acAdiantamento,
                       acContaImprimir, acContaEncerrar, acContaDesfazer, acTransferir, acReabrir, acRemover, acEntregar,
                       acRelatorios}) {
        tbFerramentas->addAction(a);
        // The tool button exists only after addAction, so its popup mode is set here.
        // MenuButtonPopup splits the button: the arrow opens the menu by itself, while the main
        // part triggers the action, whose handler below opens the same menu.
        if (a->menu())
            if (auto *b = qobject_cast<QToolButton *>(tbFerramentas->widgetForAction(a)))
                b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Hidden buttons keep their shortcuts: their actions belong to the window. The map's has
    // none, so the screen's context menu (the mouse's right button or the Menu key) offers it.

    pmPopup = new QMenu(this);
    pmPopup->setObjectName(u"pmPopup"_s);
    QMenu *adicionar = pmPopup->addMenu(u"Adicionar"_s);
    adicionar->addActions({acAdicionarBalcao, acAdicionarMesa, acAdicionarCartao, acAdicionarServico,
                           acAdicionarApartamento, acAdicionarDelivery, acAdicionarEncomenda});
    pmPopup->addActions({acModificar, acExcluir, acVisualizar, acImprimir});
    pmPopup->addSeparator();
    pmPopup->addActions({acRefresh, acAcima, acExplorar});
    pmPopup->addSeparator();
    pmPopup->addActions({acContaImprimir, acContaEncerrar, acContaDesfazer});
    pmPopup->addSeparator();
    pmPopup->addActions({acTransferir, acReabrir, acRemover, acEntregar});
    pmPopup->addSeparator();
    pmPopup->addAction(acMapa);

    // The handlers.
    fm::Handle(acAdicionar, &QAction::triggered, this, [this] {
        // Insert and a click on the main part of the button both arrive here. The menu drops from
        // the button when the bar has one for this action, and otherwise opens at the mouse
        // pointer.
        if (auto *b = qobject_cast<QToolButton *>(tbFerramentas->widgetForAction(acAdicionar))) b->showMenu();
        else pmAdicionar->popup(QCursor::pos());
    });
    fm::Handle(acRelatorios, &QAction::triggered, this, [this] {
        if (auto *b = qobject_cast<QToolButton *>(tbFerramentas->widgetForAction(acRelatorios))) b->showMenu();
        else pmRelatorios->popup(QCursor::pos());
    });
    // Pairs each adding command with the Forma number that SubPedido receives. The numbers do not
    // follow the order of the menu (Apartamento is 3 but comes after Serviço, 5), so a new entry
    // must be matched by number and not by position. 0 goes to the quick multi-tab entry.
    const std::pair<QAction *, int> adicoes[] = {{acAdicionarBalcao, 1}, {acAdicionarMesa, 2}, {acAdicionarCartao, 4},
                                                 {acAdicionarServico, 5}, {acAdicionarApartamento, 3},
                                                 {acAdicionarDelivery, 6}, {acAdicionarEncomenda, 7},
                                                 {acAdicionarRapidamente, 0}};
    for (const auto &[a, forma] : adicoes) {
        // Copies the number for the lambda to keep: the table is a local variable and is gone by
        // the time the command is triggered.
        const int f = forma;
        fm::Handle(a, &QAction::triggered, this, [this, f] { SubPedido(1, f); });
    }
    fm::Handle(acModificar, &QAction::triggered, this, [this] { SubPedido(2, 0); });
    fm::Handle(acVisualizar, &QAction::triggered, this, [this] { SubPedido(4, 0); });
    fm::Handle(acExcluir, &QAction::triggered, this, [this] {
        // The rule is tested again when the command runs, because focus and selection may have
        // moved since the enabled state was last computed.
        if (!regraDaLista()) return;
        const qint32 lancamento = LancamentoDoNo(tvLancamentos->currentItem(), true);
        if (lancamento <= 0) return;
        qint32 pedido = 0;
        qint16 item = 0, sp = 0;
        double qde = 0;
        // The order may come back as 0 here, for a row that belongs to an SP entry, so unlike
        // SubPedido this handler passes order, item and SP on to the dialog without requiring an
        // order.
        pedidoSelecionado(pedido, item, qde, sp);
        if (DialogosDoAtendimento::ExcluirPedido(lancamento, pedido, item, sp)) refreshPara(lancamento);
    });
    fm::Handle(acLocalizar, &QAction::triggered, this, [this] { localiza(); });
    fm::Handle(acImprimir, &QAction::triggered, this, [this] { reimprimePedido(); });
    fm::Handle(acRefresh, &QAction::triggered, this, [this] {
        // Clearing the time of the last refresh before running the timer's routine makes F5 act as
        // if the waiting time had already passed, instead of counting from the previous refresh.
        ultimoRefresh_ = 0;
        tmTimerTimer();
    });
    fm::Handle(acAcima, &QAction::triggered, this, [this] {
        QTreeWidgetItem *no = tvLancamentos->currentItem();
        if (no && no->parent()) tvLancamentos->setCurrentItem(no->parent());
    });
    fm::Handle(acExplorar, &QAction::triggered, this, [this] {
        QTreeWidgetItem *item = lvPedidos->currentItem();
        // A row of the list may carry a pointer to its node in the tree, stored as void*. The tree
        // owns that node, so the pointer is good only while the node lives; a row without one
        // yields null and nothing happens.
        auto *no = item ? static_cast<QTreeWidgetItem *>(item->data(colProduto, PapelNo).value<void *>()) : nullptr;
        if (no) tvLancamentos->setCurrentItem(no);
    });
    fm::Handle(acCheckIn, &QAction::triggered, this, [this] { executa(DialogosDoAtendimento::CheckIn, 0); });
    fm::Handle(acContaImprimir, &QAction::triggered, this, [this] {
        if (selecionadoEhAtual()) imprimeConta();
    });
    fm::Handle(acContaImprimirParcial, &QAction::triggered, this, [this] {
        if (selecionadoEhAtual()) imprimeContaParcial();
    });
    fm::Handle(acContaEncerrar, &QAction::triggered, this, [this] {
        if (selecionadoEhAtual()) encerra();
    });
    fm::Handle(acContaDesfazer, &QAction::triggered, this, [this] { executa(DialogosDoAtendimento::DesfazerLancamento, 0); });
    fm::Handle(acTransferir, &QAction::triggered, this, [this] {
        // With a tab selected, the transfer starts from it; with a group node or nothing selected
        // the origin is 0. The zeros that follow say that no order, product or quantity was
        // picked, unlike a drag, where soltaEm fills them in.
        const qint32 origem = EhAtendimento(tvLancamentos->currentItem()) ? LancamentoDoNo(tvLancamentos->currentItem(), true) : 0;
        qint32 destino = 0;
        if (DialogosDoAtendimento::Transferir2(origem, 0, 0, 0, destino)) refreshPara(destino);
    });
    fm::Handle(acReabrir, &QAction::triggered, this, [this] {
        qint32 numero = AtendimentoDoNo(tvLancamentos->currentItem(), true);
        if (DialogosDoAtendimento::Reabrir(numero, true)) refreshPara(numero);
    });
    fm::Handle(acRemover, &QAction::triggered, this, [this] {
        if (!selecionadoEhAtual()) return;
        executa(DialogosDoAtendimento::ExcluirAtendimento, Atual() ? Atual()->Lancamento : 0);
    });
    fm::Handle(acEntregar, &QAction::triggered, this, [this] {
        if (!selecionadoEhAtual()) return;
        executa(DialogosDoAtendimento::EnviarLancamento, Atual() ? Atual()->Lancamento : 0);
    });
    fm::Handle(acAdiantamento, &QAction::triggered, this,
               [this] { executa(DialogosDoAtendimento::Adiantamento, AtendimentoDoNo(tvLancamentos->currentItem(), true)); });
    fm::Handle(acAtalhos, &QAction::triggered, this, [this] { mostraAtalhos(); });
    fm::Handle(acStatusAtendimento, &QAction::triggered, this, [] { Janelas::Abre(u"T_fmDSPreVendasStatus"_s); });
    fm::Handle(acConfiguracoes, &QAction::triggered, this, [this] {
        if (Janelas::Abre(u"T_fmDSPreVendasConfiguracoes"_s)) refreshPara(0);
    });
    fm::Handle(acDesmarcar, &QAction::triggered, this, [this] { desmarcaTodos(false); });
    fm::Handle(acEnviarMsgImp, &QAction::triggered, this, [] { Janelas::Abre(u"T_fmDSPreVendasEnviarMensagem"_s); });
    fm::Handle(acMapa, &QAction::triggered, this, [] { Janelas::Abre(u"T_fmDSPreVendasMapa"_s); });
}

// ---------------------------------------------------------------------------------------------
// Keys

void T_fmDSPreVendas::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // Enter on the list explores an icon; everywhere else it moves on as in every window.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && QApplication::focusWidget() == lvPedidos) {
        // A hidden header is how the code recognises that the list shows the icons of tabs or
        // groups and not the lines of one tab. With the header visible, Enter falls through to the
        // base class.
        if (lvPedidos->isHeaderHidden() && lvPedidos->currentItem()) {
            // trigger() does nothing on a disabled action, and the enabled state may be out of
            // date at this moment, so it is switched on first.
            acExplorar->setEnabled(true);
            acExplorar->trigger();
            Key = 0;
            return;
        }
    }
    T_fm::FormKeyDown(Key, Shift);
}

void T_fmDSPreVendas::FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad)
{
    // Shift is let through on purpose of the test, since on many keyboards "+" needs it; Ctrl and
    // Alt combinations go to the base class, as does any text longer than one character.
    if (Key.size() == 1 && !(Shift & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = Key.at(0);
        if (c == u' ' || c == u'+') {
            // The key is cleared before the work starts, so the caller does not also handle it
            // after a dialog has been shown.
            Key.clear();
            SubFinaliza();
            return;
        }
        if (c.isDigit()) {
            Key.clear();
            // The digit that opened the search is handed over as the first character of the
            // answer, so a number typed straight at the screen does not lose its beginning.
            SubAtendimentos(QString(c));
            return;
        }
    }
    T_fm::FormKeyPress(Key, Shift, Keypad);
}

// ---------------------------------------------------------------------------------------------
// Typed numbers

void T_fmDSPreVendas::SubAtendimentos(const QString &Digito)
{
    // Reads what the operator typed and chooses among three forms: a phone, one tab number, or a
    // list of numbers with an optional final sign. A final "-" asks for the bill and a final "+"
    // asks for closing. Cancelling or leaving blanks changes nothing.
    QString resposta;
    if (!fmDLMyInputBox::MyInputBox(u"Busca"_s, u"Atendimento:"_s, u"Informe o número do atendimento a ser localizado"_s,
                                    resposta, false, QString(), QString(), Digito)
        || resposta.trimmed().isEmpty())
        return;
    resposta = resposta.trimmed();
    // The decimal sign of the locale separates numbers too, so where it is a comma "12,15" is read
    // as tabs 12 and 15, the same as "12.15" or "12+15".
    const QChar decimal = QLocale().decimalPoint().at(0);
    const bool simples = !resposta.contains(decimal) && !resposta.contains(u'.') && !resposta.contains(u'+')
                         && !resposta.endsWith(u'-');
    if (simples) {
        const bool temEntrega = NoDaForma(6) || NoDaForma(7);
        // Taken as a phone when the hyphen has at least three characters before it, the text is
        // longer than six, and the tree has a node for form 6 or 7. "3222-1234" has its hyphen at
        // index 4 and length 9, so it qualifies; "12-15" does not, and ends in the message about
        // an invalid number.
        if (resposta.indexOf(u'-') >= 3 && resposta.size() > 6 && temEntrega) {
            QString telefone = resposta;
            FuncoesCaixa::VerificaTelefone(telefone);
            // Looks for a client whose phones match from the typed beginning and who has an entry
            // not yet issued (DataDeEmissão null). Ordering by code puts the oldest code first
            // when the client has several.
            const QVariant codigo = DataBase::ResultQuery(
                u"SELECT L.Código FROM Clientes C INNER JOIN Lançamentos L ON C.Código = L.Cliente "
                "WHERE (L.DataDeEmissão IS NULL) AND ("_s
                    + DataBase::SrvLikeParam(u"C.Telefones"_s, u":T"_s) + u") ORDER BY L.Código"_s,
                QVariantList{DataBase::SrvLikeText(telefone) + u'%'});
            if (Funcoes::VarIsNullOrEmpty(codigo))
                Funcoes::MyExcept_Sorry(u"o cliente do telefone '"_s + telefone + u"' não possui nenhum atendimento pendente."_s);
            refreshPara(Funcoes::VarAsInteger(codigo));
        } else {
            bool ok = false;
            const qint32 numero = resposta.toInt(&ok);
            if (!ok) Funcoes::MyExcept(u"'"_s + resposta + u"' não é um número inteiro válido."_s);
            SubSeleciona(numero);
        }
        tvLancamentos->setFocus();
        return;
    }
    enum { nada, conta, encerrar } depois = nada;
    // The sign counts as a command only if the user has the right to it, and closing also needs an
    // open till. Otherwise it stays in the text and simply ends the last number, so "12-" typed
    // without the right just selects tab 12.
    if (resposta.endsWith(u'-') && TDireitos::UserAccess(u"opVendasCIm"_s)) depois = conta;
    else if (CaixaAberto() && resposta.endsWith(u'+') && TDireitos::UserAccess(u"opVendasCEn"_s)) depois = encerrar;
    if (depois != nada) resposta.chop(1);
    // The loop below takes a number when it meets a character that is not a digit. The added dot
    // makes sure that the last number is taken too: "12+15+" loses its sign, becomes "12+15." and
    // yields 12 and 15.
    if (!resposta.isEmpty() && resposta.back().isDigit()) resposta += u'.';
    QList<qint32> numeros;
    qint32 ultimo = 0;
    QString peca;
    for (QChar c : std::as_const(resposta)) {
        if (c.isDigit()) {
            peca += c;
            continue;
        }
        ultimo = peca.toInt();
        // toInt gives 0 for an empty piece, as between two signs in a row, and for a number too
        // large for an int; both are skipped.
        if (ultimo > 0) {
            numeros << ultimo;
            SubSeleciona(ultimo);
        }
        peca.clear();
    }
    // Marking waits until the loop has selected each number once. SubSeleciona raises an exception
    // for a number it cannot reach, so a wrong number in the list stops the command before a
    // single tab is marked. One number alone is selected but not marked.
    if (podeEncerrar_ && numeros.size() > 1)
        for (qint32 n : std::as_const(numeros)) FuncoesRestaurante::Reserva(n, true, podeEncerrar_);
    if (ultimo > 0) {
        // The tree is refreshed on the last number before the command runs, so the new marks are
        // already read and the bill or the closing starts from that tab. Triggering the action,
        // and not calling the method, keeps its enabled state and the checks of its handler in
        // force.
        SubRefreshAtendimentos(ultimo);
        if (depois == conta) acContaImprimir->trigger();
        else if (depois == encerrar) acContaEncerrar->trigger();
    }
    tvLancamentos->setFocus();
}

void T_fmDSPreVendas::SubSeleciona(qint32 Numero)
{
    // A tab opened at another station may not be in the tree yet, so a miss leads to one refresh
    // and a second search before giving up.
    QTreeWidgetItem *no = SubNodeFromAtendimento(Numero);
    if (!no) {
        SubRefreshAtendimentos(Numero);
        no = SubNodeFromAtendimento(Numero);
    }
    // This call leaves by exception, so the lines below may rely on a node that is not null.
    if (!no) Funcoes::MyExcept_Sorry(FuncoesGerais::DescricaoDoAtendimento(Numero) + u" inacessível."_s);
    tvLancamentos->setCurrentItem(no);
    tvLancamentos->scrollToItem(no);
}

void T_fmDSPreVendas::refreshPara(qint32 Lancamento) { SubRefreshAtendimentos(Lancamento); }

// Guards the commands that work on a single tab. Passing true to LancamentoDoNo also brings the
// tab of the node into Atual(), which is why callers may dereference Atual() right after this
// returns true, and must not do so without it.
bool T_fmDSPreVendas::selecionadoEhAtual()
{
    QTreeWidgetItem *no = tvLancamentos->currentItem();
    return EhAtendimento(no) && LancamentoDoNo(no, true) > 0;
}

// ---------------------------------------------------------------------------------------------
// Marking

void T_fmDSPreVendas::SubFinaliza()
{
    // Toggles the mark for closing on the selected tab, with three outcomes: a tab held by another
    // connection is released under a supervisor's password, one marked here is unmarked, and a
    // free one is marked.
    QTreeWidgetItem *no = tvLancamentos->currentItem();
    if (!podeEncerrar_ || !selecionadoEhAtual()) return;
    // A copy, so that the values stay the same through the dialogs and refreshes below, which can
    // change what Atual() points to.
    const TAberto a = *Atual();
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    // Conexao is 0 on a tab that nobody holds and otherwise the session number of the holder.
    if (a.Conexao != 0 && a.Conexao != conexao) {
        // A tab another connection holds (one that ended abnormally, say) is freed only by a
        // supervisor; the audit row and the release go together, and only a release that took
        // place leaves its trail.
        fmDLSenha::TAutorizacao autorizacao;
        const QString mensagem = FuncoesGerais::DescricaoDoAtendimento(a.Tipo, a.Lancamento, a.Atendimento, false)
                                 + u"\r\nem bloqueio por outro perfil"_s;
        if (!fmDLSenha::SabeDaSenha(u"Lançamentos"_s, u"Desbloqueio"_s, mensagem, u"opVendasCEn"_s, autorizacao)) return;
        DataBase::AssertTransaction();
        DataBase::MyBeginTransaction();
        try {
            TConnection *c = TConnection::Default();
            // The conditions repeat what was seen on the screen: still open and still held by that
            // same connection. If the holder let go, closed it or another one took it while the
            // password was being typed, no row matches and linhas is 0.
            const int linhas = c->Execute(u"UPDATE Lançamentos SET DataDeEdição = "_s + DataBase::SrvNow()
                                              + u", ConexãoDaEmissão = NULL WHERE (Código = :L) AND "
                                                "(DataDeEmissão IS NULL) AND (ConexãoDaEmissão = :C)"_s,
                                          {a.Lancamento, a.Conexao});
            if (linhas != 1) {
                // The transaction is undone before the message, so no lock waits on the operator.
                // The catch below sees a depth of 0 for this exception and does not roll back a
                // second time.
                DataBase::MyRollBackTransaction();
                refreshPara(a.Lancamento);
                Funcoes::MyExcept_Sorry(FuncoesGerais::DescricaoDoAtendimento(a.Tipo, a.Lancamento, a.Atendimento, false)
                                        + u" já não está em bloqueio por aquele perfil."_s);
            }
            dm::NovaAuditagem(autorizacao.Local, autorizacao.Procedimento, autorizacao.Mensagem, autorizacao.Usuario);
            DataBase::MyCommitTransaction();
        } catch (...) {
            if (DataBase::TransactionDepth() > 0) DataBase::MyRollBackTransaction();
            throw;
        }
        // Releasing is the whole job of this pass. The tab is now free but not marked; marking it
        // takes another press of the key.
        refreshPara(a.Lancamento);
        return;
    }
    // State 1 is marked here and state 0 is free; whatever else estadoDoNo returns is answered
    // with the message that another station is closing the tab.
    const int estado = estadoDoNo(no);
    if (estado == 1) {
        FuncoesRestaurante::Reserva(a.Lancamento, false, podeEncerrar_);
    } else if (estado == 0) {
        const int forma = Constantes::TipoToFormaDeAtendimento(a.Tipo);
        // When customers are counted, tables and apartments (forms 2 and 3) need a head count
        // before they are marked. It is asked for only if men, women and children are all 0, so a
        // tab with a single child passes without the question. Cancelling the dialog leaves the
        // tab unmarked.
        if (Funcoes::ContarOsClientes2() != 0 && (forma == 2 || forma == 3) && a.Homens == 0 && a.Mulheres == 0
            && a.Criancas == 0) {
            if (!DialogosDoAtendimento::InformeAsPessoas(a.Lancamento)) return;
        }
        FuncoesRestaurante::Reserva(a.Lancamento, true, podeEncerrar_);
    } else {
        Funcoes::MyExcept_Sorry(FuncoesGerais::DescricaoDoAtendimento(a.Tipo, a.Lancamento, a.Atendimento, false)
                                + u" em encerramento por outro perfil."_s);
    }
    refreshPara(a.Lancamento);
}

void T_fmDSPreVendas::desmarcaTodos(bool Fechando)
{
    // Frees in one statement the open tabs held by this session, wherever they are in the tree.
    // Without a session number or a connection there is nothing to free, which can be the case
    // while the program is shutting down.
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    if (conexao <= 0) return;
    TConnection *c = TConnection::Default();
    if (!c) return;
    const int linhas = c->Execute(u"UPDATE Lançamentos SET\nDataDeEdição = "_s + DataBase::SrvNow()
                                      + u",\nConexãoDaEmissão = NULL\nWHERE\n(DataDeEmissão IS NULL) AND\n"
                                        "(ConexãoDaEmissão = :C)"_s,
                                  {conexao});
    // While the window is closing the views are left alone, and when no row changed there is
    // nothing new to show.
    if (linhas > 0 && !Fechando) SubRefreshAtendimentos(0);
}

// ---------------------------------------------------------------------------------------------
// Orders

bool T_fmDSPreVendas::regraDaLista() const
{
    // Says whether the row commands may act: the focus is in the list, a tab is selected in the
    // tree, that tab is free (state 0, so neither marked nor held) and the row is of kind 12, 13
    // or 15. A marked tab must be unmarked before its orders can be changed.
    if (QApplication::focusWidget() != lvPedidos) return false;
    const QTreeWidgetItem *item = lvPedidos->currentItem();
    const QTreeWidgetItem *no = tvLancamentos->currentItem();
    if (!item || !EhAtendimento(no) || estadoDoNo(no) != 0) return false;
    // The image number doubles as the kind of row. In this code a 12 row carries an order code, a
    // 13 row an item number within its order, and a 15 row an SP number.
    const int imagem = item->data(colProduto, PapelImagem).toInt();
    return imagem == 12 || imagem == 13 || imagem == 15;
}

void T_fmDSPreVendas::habilitaComandosDaLista()
{
    const bool regra = regraDaLista();
    const bool caixa = CaixaAberto();
    // Changing and deleting depend on an open till, while viewing and printing depend on the
    // user's rights, so with the till closed an order can still be looked at or reprinted.
    acModificar->setEnabled(regra && caixa);
    acExcluir->setEnabled(regra && caixa);
    acVisualizar->setEnabled(regra && TDireitos::UserAccess(u"opVendasVis"_s));
    acImprimir->setEnabled(regra && TDireitos::UserAccess(u"opVendasImp"_s));
    acExplorar->setEnabled(QApplication::focusWidget() == lvPedidos && lvPedidos->isHeaderHidden() && lvPedidos->currentItem());
}

void T_fmDSPreVendas::pedidoSelecionado(qint32 &Pedido, qint16 &Item, double &Qde, qint16 &SP) const
{
    // The results are zeroed first, so with no row or an unsuitable one the caller receives zeros
    // and not leftovers.
    Pedido = 0;
    Item = 0;
    Qde = 0;
    SP = 0;
    const QTreeWidgetItem *item = lvPedidos->currentItem();
    if (!item) return;
    const int inicio = item->data(colProduto, PapelImagem).toInt();
    if (inicio != 12 && inicio != 13 && inicio != 15) return;
    // Walks up from the selected row to the row that heads it, because a product line stands below
    // its order. With order 340 at row 0 and items 1 and 2 below, selecting item 2 sets Item to 2,
    // passes over item 1 and stops at row 0 with Pedido 340.
    for (int i = lvPedidos->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)); i >= 0; --i) {
        const QTreeWidgetItem *it = lvPedidos->topLevelItem(i);
        const int imagem = it->data(colProduto, PapelImagem).toInt();
        // Rows of kinds 7 to 11 bound the search: what lies above them belongs to something else,
        // so the walk ends with the values found so far.
        if (imagem >= 7 && imagem <= 11) break;
        if (imagem == 12) {
            Pedido = it->data(colProduto, PapelDados).toInt();
            break;
        }
        // Item is still 0 only for the first line met, which is the selected one, so the lines
        // above it do not replace its number and quantity.
        if (imagem == 13 && Pedido == 0 && Item == 0) {
            Item = qint16(it->data(colProduto, PapelDados).toInt());
            Qde = it->data(colQde, PapelDados).toDouble();
        }
        // An SP row ends the walk as an order row does, but leaves Pedido at 0. Callers that need
        // an order take that 0 as a sign to stop.
        if (imagem == 15 && SP == 0) {
            SP = qint16(it->data(colProduto, PapelDados).toInt());
            break;
        }
    }
}

void T_fmDSPreVendas::SubPedido(int Modo, int Forma)
{
    qint32 lancamento = 0, pedido = 0;
    // Modo 1 adds, 2 changes and 4 views. Except when adding, the form comes from the type of the
    // selected tab and the argument is ignored; no order under the selection means nothing to do.
    if (Modo != 1) {
        if (!selecionadoEhAtual()) return;
        Forma = Constantes::TipoToFormaDeAtendimento(Atual()->Tipo);
        lancamento = Atual()->Lancamento;
        qint16 item = 0, sp = 0;
        double qde = 0;
        pedidoSelecionado(pedido, item, qde, sp);
        if (pedido == 0) return;
        // On a product line the change concerns that line alone. On the order row Item is 0 and
        // the whole order is opened further down.
        if (Modo == 2 && item > 0) {
            if (DialogosDoAtendimento::EditarProduto(lancamento, pedido, item)) refreshPara(lancamento);
            return;
        }
    }
    bool mudou;
    // A counter sale has no tab to keep open, so adding one goes directly to the closing dialog,
    // with entry 0 and a zero amount.
    if (Modo == 1 && Forma == 1) mudou = DialogosDoAtendimento::Fechamento(1, lancamento, Currency());
    else mudou = DialogosDoAtendimento::ProcPedido(Forma, Modo, lancamento, pedido);
    // When adding, lancamento starts at 0, so the refresh takes place only if the dialog has put
    // the code of an entry in it.
    if (mudou && lancamento > 0) refreshPara(lancamento);
}

void T_fmDSPreVendas::reimprimePedido()
{
    if (!selecionadoEhAtual()) return;
    qint32 pedido = 0;
    qint16 item = 0, sp = 0;
    double qde = 0;
    // A selected product line leads to its order through the walk upwards, so the reprint can be
    // asked for from the order row or from one of its lines.
    pedidoSelecionado(pedido, item, qde, sp);
    if (pedido == 0) return;
    if (!Funcoes::Confirma(u"Você deseja reimprimir o pedido "_s + FuncoesGerais::MultID(pedido) + u'?')) return;
    const TAberto &a = *Atual();
    DialogosDoAtendimento::ImprimaPedido2(2, a.Lancamento, quint8(a.Tipo), a.Atendimento, pedido, 0, 0);
}

void T_fmDSPreVendas::localiza()
{
    QString texto;
    if (!fmDLMyInputBox::MyInputBox(u"Busca"_s, u"Texto:"_s, u"Informe o texto a ser localizado"_s, texto) || texto.isEmpty())
        return;
    // The typed text is a literal: its "%" and "_" find themselves, and case and accents do not
    // count ("joão" finds "JOÃO").
    const QString padrao = u'%' + DataBase::SrvLikeFoldedText(texto) + u'%';
    // The left join keeps tabs without a registered client, which can then be found by their
    // Memorando. The pattern has "%" on both sides, so the text may stand in the middle of a name
    // or phone, unlike the phone search, which matches from the start. The lowest code wins, and
    // no match leaves the screen as it is.
    const QString sql =
        u"SELECT L.Código FROM Lançamentos L LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código "
        "WHERE (L.DataDeEmissão IS NULL) AND (L.Tipo BETWEEN 1 AND 64) AND (L.Unidade = :U) AND (("_s
        + DataBase::SrvLikeFoldedParam(u"L.Memorando"_s, u":T"_s) + u") OR ("_s
        + DataBase::SrvLikeFoldedParam(u"Cl.Nome"_s, u":T"_s) + u") OR ("_s
        + DataBase::SrvLikeFoldedParam(u"Cl.Telefones"_s, u":T"_s) + u")) ORDER BY L.Código"_s;
    const QVariant codigo = DataBase::ResultQuery(sql, QVariantList{QVariant(Funcoes::UnidadeLocal()), padrao});
    if (!Funcoes::VarIsNullOrEmpty(codigo)) refreshPara(Funcoes::VarAsInteger(codigo));
}

void T_fmDSPreVendas::mostraAtalhos()
{
    const QString t = u"\t"_s;
    QStringList l{u"Tecla"_s + t + u"Ação"_s, QString(60, u'-'),
                  u"** Pedidos:"_s + t + u"Adiciona itens a:"_s,
                  t + u" B"_s + t + u"Balcão"_s,
                  t + u" M"_s + t + u"Mesa"_s,
                  t + u" C"_s + t + u"Cartão"_s,
                  t + u" S"_s + t + u"Serviço"_s,
                  t + u" A"_s + t + u"Apartamento"_s,
                  t + u" D"_s + t + u"Delivery"_s,
                  t + u" E"_s + t + u"Entrega"_s,
                  u"F2"_s + t + u"Modifica pedidos"_s,
                  u"Del"_s + t + u"Exclui pedidos"_s,
                  u"Ctrl+V"_s + t + u"Visualiza pedidos"_s,
                  u"** Conta:"_s,
                  u"Space/+"_s + t + u"Seleciona/Deseleciona o atendimento"_s,
                  u"F10"_s + t + u"Agrupa atendimentos para impressão/fechamento"_s,
                  u"Shift+F10"_s + t + u"Desagrupa atendimentos"_s,
                  u"F11/F9"_s + t + u"Imprime conta"_s,
                  u"F12"_s + t + u"Encerra o(s) atendimento(s) selecionado(s)"_s,
                  u"Ctrl+F12"_s + t + u"Desfaz encerramento"_s,
                  u"** Outros"_s,
                  u"Ctrl+T"_s + t + u"Transfere atendimentos/pedidos/itens entre si"_s,
                  u"Ctrl+R"_s + t + u"Reabre atendimento"_s,
                  u"Ctrl+X"_s + t + u"Remove atendimento"_s,
                  u"F5"_s + t + u"Renova a visualização dos atendimentos"_s,
                  u"** Caixa"_s,
                  u"Shift+F8"_s + t + u"Posição do caixa"_s,
                  u"F6"_s + t + u"Faz lançamentos de débito/crédito no caixa"_s,
                  u"F8"_s + t + u"Adiantamento de contas"_s,
                  u"Ctrl+F7"_s + t + u"Transfere os valores do caixa"_s,
                  u"Ctrl+F8"_s + t + u"Encerra o caixa"_s};
    fmDLMemoView::MemoView(u"Teclas de Atalho"_s, l.join(u'\n'));
}

void T_fmDSPreVendas::executa(const std::function<bool(qint32 &)> &Dialogo, qint32 Inicial)
{
    // The dialog receives the code by reference and may replace it, so the refresh goes to the
    // entry the dialog ended on and not necessarily to the one passed in. A false result means no
    // change, and the tree is not read again.
    qint32 lancamento = Inicial;
    if (Dialogo(lancamento)) refreshPara(lancamento);
}

// ---------------------------------------------------------------------------------------------
// Bill and closing

void T_fmDSPreVendas::imprimeConta()
{
    // Must run after selecionadoEhAtual() has returned true, since Atual() is dereferenced without
    // a test. The same holds for the other methods of this section.
    const TAberto &a = *Atual();
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    // Chooses what the dialog starts with: -1 when this session holds the tab, 0 when another
    // connection does, and the tab's own number when it is free. A free table 12 thus gives 12,
    // and the same table once marked here gives -1.
    qint32 numero = a.Conexao == conexao ? -1 : a.Conexao != 0 ? 0 : AtendimentoDoNo(tvLancamentos->currentItem(), true);
    // The tree is refreshed even after a cancel, but -1 and 0 are not tab numbers to go to, so
    // both become 0 there.
    if (DialogosDoAtendimento::ImprimirConta(numero, false)) refreshPara(numero);
    else refreshPara(numero > 0 ? numero : 0);
}

void T_fmDSPreVendas::imprimeContaParcial()
{
    const TAberto a = *Atual();
    // The short way prints without a dialog, and it gives way to the full one in three cases: tabs
    // are blocked once the bill is out, the bill was already printed (bit 32 of the status), or
    // customers are counted.
    if (Funcoes::BloquearAposAConta() || (a.Status & 32) || Funcoes::ContarOsClientes2() != 0) {
        imprimeConta();
        return;
    }
    lbStatus->setStyleSheet(u"color: red;"_s);
    lbStatus->setText(u"Imprimindo..."_s);
    // Printing below holds up the event loop, so the label must be painted now; an ordinary update
    // would appear only after the printing was over.
    lbStatus->repaint();
    // Puts the status line back when the method ends, by a normal return or by an exception from
    // the printer, so the red text does not stay behind.
    struct TVolta {
        T_fmDSPreVendas *t;
        ~TVolta() { t->statusNormal({}); }
    } volta{this};
    DialogosDoAtendimento::TConta conta;
    conta.Lancamento = a.Lancamento;
    conta.Mensagem = Funcoes::MensagemPromocional2();
    conta.ComTaxaDeServico = true;
    // Marks this as a partial bill, in contrast with the one SubVerifica prints, which sets Final
    // to true before a closing.
    conta.Final = false;
    DialogosDoAtendimento::ImprimaConta(conta);
    refreshPara(a.Lancamento);
}

// Decides whether the current tab may go on to closing, which in general needs a printed bill.
// False stops the closing; true may come after a bill has been printed here on the way.
bool T_fmDSPreVendas::SubVerifica()
{
    const TAberto a = *Atual();
    const int forma = Constantes::TipoToFormaDeAtendimento(a.Tipo);
    // Counter sales and cards (forms 1 and 4) close without a printed bill.
    if (forma == 1 || forma == 4) return true;
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // True only when there is a printer, so the tests on restaurante further down also protect the
    // use of the caixa pointer.
    const bool restaurante = caixa && caixa->EhFiscal() && caixa->EhRestaurante();
    if (a.Status & 32) {
        // The status says the bill is out, but a restaurant fiscal printer has its own view of the
        // table. If the two do not agree, the final bill is printed again from the stored entry,
        // with its seller, head count and discounts, and the closing goes on.
        if (restaurante && !caixa->ConfereMesa(a.Atendimento, a.Lancamento)) {
            FuncoesGrava::TInfoLancamento info;
            if (!FuncoesGrava::GetLancamento(a.Lancamento, info, false))
                Funcoes::MyException(u"Lançamento não encontrado."_s);
            DialogosDoAtendimento::TConta conta;
            conta.Lancamento = a.Lancamento;
            conta.Final = true;
            conta.Vendedor = info.Vendedor;
            conta.Homens = quint8(info.Homens);
            conta.Mulheres = quint8(info.Mulheres);
            conta.Criancas = quint8(info.Criancas);
            conta.PercentualDeDesconto = info.Abatimento_Percentual;
            conta.Desconto = info.Abatimento;
            DialogosDoAtendimento::ImprimaConta(conta);
        }
        return true;
    }
    // The third button, Cancel, is the default, so an Enter pressed by reflex stops the closing
    // instead of letting a tab through without a bill.
    const int resposta =
        Funcoes::Questao(u"Desculpe, "_s + FuncoesGerais::DescricaoDoAtendimento(a.Tipo, a.Lancamento, a.Atendimento, false)
                             + u" sem conta impressa.\r\n\r\nImprimir agora?"_s,
                         Funcoes::MB_YESNOCANCEL | Funcoes::MB_ICONWARNING | Funcoes::MB_DEFBUTTON3);
    if (resposta == Funcoes::IDCANCEL) return false;
    if (resposta == Funcoes::IDYES) {
        repaint();
        // The node is looked up again by entry code, because encerra may be checking a tab other
        // than the one selected in the tree.
        qint32 numero = AtendimentoDoNo(SubNodeFromLancamento2(raiz_, a.Lancamento), true);
        if (!DialogosDoAtendimento::ImprimirConta(numero, true)) return false;
        refreshPara(a.Lancamento);
        return true;
    }
    // Answering No is accepted with an ordinary printer. With a restaurant fiscal printer the
    // closing goes on only if the printer agrees on the table.
    return !restaurante || caixa->ConfereMesa(a.Atendimento, a.Lancamento);
}

void T_fmDSPreVendas::encerra()
{
    if (!CaixaAberto()) return;
    const TAberto a = *Atual();
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    // A tab held by another connection is not closed from here; SubFinaliza is the way to have it
    // released first.
    if (a.Conexao != 0 && a.Conexao != conexao) return;
    qint32 lancamento = a.Lancamento;
    // A tab already marked here is closed together with the others this session has marked; a free
    // one is closed alone, by the path below.
    if (a.Conexao == conexao) {
        // Loops over a copy, because SubVerifica may print and refresh, and the refresh can
        // rebuild abertos_ in the middle of the loop.
        const QVector<TAberto> abertos = abertos_;
        for (const TAberto &m : abertos) {
            if (m.Conexao != conexao) continue;
            // SubVerifica works on Atual(), so each marked tab has to be loaded before it is
            // checked. If the load did not land on that tab, as when it has left the tree, it is
            // passed over.
            LancamentoDoNo(SubNodeFromLancamento2(raiz_, m.Lancamento), true);
            if (!Atual() || Atual()->Lancamento != m.Lancamento) continue;
            // One refusal stops the closing of the whole group; the tabs stay marked, so the
            // operator can try again.
            if (!SubVerifica()) return;
        }
        // The loop has left Atual() on the last tab checked. The chosen one is loaded again before
        // the closing dialog is called with its code and total_.
        LancamentoDoNo(SubNodeFromLancamento2(raiz_, lancamento), true);
        if (DialogosDoAtendimento::Fechamento(0, lancamento, total_)) refreshPara(lancamento);
        return;
    }
    if (!SubVerifica()) return;
    // The free tab is reserved before the dialog opens, so another station cannot take it during
    // the payment. If the reservation fails, someone else was faster and nothing is closed.
    if (!FuncoesRestaurante::Reserva(lancamento, true, podeEncerrar_)) return;
    bool fechou = false;
    try {
        fechou = DialogosDoAtendimento::Fechamento(0, lancamento, total_);
    } catch (...) {
        // The release uses the code from the copy, since lancamento was handed to the dialog and
        // may no longer hold the tab that was reserved. The exception is passed on once the tab is
        // free again.
        FuncoesRestaurante::Reserva(a.Lancamento, false, podeEncerrar_);
        refreshPara(a.Lancamento);
        throw;
    }
    // A cancelled closing gives up the reservation made above, leaving the tab as free as it was.
    // The group path has no such step, because those marks were set by the operator beforehand.
    if (!fechou) FuncoesRestaurante::Reserva(a.Lancamento, false, podeEncerrar_);
    refreshPara(lancamento);
}

// ---------------------------------------------------------------------------------------------
// Mouse and dragging

// The tool tip of an order or a line of the tab shown: the tab, the order, its seller and
// commission and, for a line, the product, price and quantity; read when asked.
QString T_fmDSPreVendas::dicaDoItem(QTreeWidgetItem *Item)
{
    if (!Item || !EhAtendimento(tvLancamentos->currentItem())) return {};
    const int imagem = Item->data(colProduto, PapelImagem).toInt();
    if (imagem != 12 && imagem != 13) return {};
    // An order row keeps its code in the product column. A product line uses that column for its
    // item number and keeps the order code in the data of the price column.
    const qint32 pedido = imagem == 12 ? Item->data(colProduto, PapelDados).toInt() : Item->data(colPreco, PapelDados).toInt();
    FuncoesGrava::TInfoPedido p;
    // An order or entry that cannot be read, for instance one deleted since the last refresh,
    // gives an empty text, and eventFilter then hides the tip.
    if (!FuncoesGrava::GetPedido(pedido, p)) return {};
    FuncoesGrava::TInfoLancamento l;
    if (!FuncoesGrava::GetLancamento(p.Lancamento, l, false)) return {};
    QStringList linhas{Funcoes::PrimeiraLetraCaps(FuncoesGerais::DescricaoDoLancamento(l))};
    if (!l.DataDeRequisicao.isNull()) linhas << u"Requisição: "_s + Funcoes::DataAbreviadissima(l.DataDeRequisicao);
    linhas << u" "_s << u"Pedido: "_s + FuncoesGerais::MultID(pedido);
    if (!p.DataDaEntrega.isNull()) linhas << u"Entrega: "_s + Funcoes::DataAbreviadissima(p.DataDaEntrega);
    if (p.Vendedor > 0) {
        FuncoesInfo::TInfoFavorecido v;
        FuncoesInfo::GetInfoFornecedor(p.Vendedor, v);
        linhas << u"Vendedor: "_s + v.Nome;
    }
    // The commission appears only if bit 64 is set in the entry's status. For a product line the
    // same bit must also be set in the line itself, and the order's percentage be above 0, for it
    // to read "Comissionado: Sim".
    const bool taxa = (l.Status & 64) != 0;
    if (p.Comissao > 0 && taxa) linhas << u"Comissão: "_s + Funcoes::FormatFloat(u"0.00"_s, p.Comissao) + u'%';
    if (imagem == 13) {
        FuncoesGrava::TInfoPedido_Produto r;
        if (!FuncoesGrava::GetPedido_Produto(pedido, qint16(Item->data(colProduto, PapelDados).toInt()), 0, r)) return {};
        FuncoesInfo::TInfoProduto produto;
        FuncoesInfo::GetInfoProduto(r.Produto, produto);
        linhas << u" "_s << u"Produto: "_s + produto.Descricao
               << u"Preço: "_s + Funcoes::FormatFloat(u"0.00"_s, r.Preco.toDouble())
               << u"Qde: "_s + FuncoesGerais::FormatQde(produto.UNE, true, r.Qde)
               << u"Preço total: "_s + Funcoes::FormatFloat(u"0.00"_s, r.PrecoTotal.toDouble())
               << (p.Comissao > 0 && taxa && (r.Status & 64) ? u"Comissionado: Sim"_s : u"Comissionado: Não"_s);
    }
    return linhas.join(u'\n');
}

void T_fmDSPreVendas::lvPedidosClick(QTreeWidgetItem *Item, int Coluna)
{
    if (!Item || Item != lvPedidos->currentItem() || lvPedidos->isHeaderHidden()) return;
    const int imagem = Item->data(Coluna, PapelImagem).toInt();
    // The click has just moved the focus and the current row, so the enabled states are computed
    // again before they are consulted below.
    habilitaComandosDaLista();
    // Two cells of a row act as buttons: the one in the change column when it shows image 16 and
    // the one in the delete column when it shows image 17. The image is read from the clicked
    // column, so a click elsewhere only selects.
    if (Coluna == colModificar && imagem == 16 && acModificar->isEnabled()) acModificar->trigger();
    else if (Coluna == colExcluir && imagem == 17 && acExcluir->isEnabled()) acExcluir->trigger();
}

void T_fmDSPreVendas::lvPedidosDblClick()
{
    // With a tab open, a double click changes the order or line under it, if the rules allow. At
    // the upper levels it goes into the node that the icon stands for.
    if (EhAtendimento(tvLancamentos->currentItem())) {
        habilitaComandosDaLista();
        if (acModificar->isEnabled()) acModificar->trigger();
        return;
    }
    QTreeWidgetItem *item = lvPedidos->currentItem();
    auto *no = item ? static_cast<QTreeWidgetItem *>(item->data(colProduto, PapelNo).value<void *>()) : nullptr;
    if (no) tvLancamentos->setCurrentItem(no);
}

bool T_fmDSPreVendas::eventFilter(QObject *watched, QEvent *event)
{
    if (pnDescricao && watched == pnDescricao && event->type() == QEvent::MouseButtonDblClick) {
        // An exception must not travel through Qt's event dispatch, so it is caught and reported
        // here, and likewise for the drop below. The tool tip just falls back to no text.
        try {
            lvPedidosDblClick();
        } catch (...) {
            fm::HandleException();
        }
        return true;
    }
    // Tool tip events reach the viewport and not the list itself, and their position is in
    // viewport coordinates, which is what itemAt expects.
    if (lvPedidos && watched == lvPedidos->viewport() && event->type() == QEvent::ToolTip) {
        auto *e = static_cast<QHelpEvent *>(event);
        QString texto;
        try {
            texto = dicaDoItem(lvPedidos->itemAt(e->pos()));
        } catch (...) {
            texto.clear();
        }
        if (texto.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(e->globalPos(), texto, lvPedidos->viewport());
        return true;
    }
    if (tvLancamentos && watched == tvLancamentos->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDropEvent *>(event);
            QTreeWidgetItem *destino = tvLancamentos->itemAt(e->position().toPoint());
            // A drop is accepted only on a free node other than the root and the selected one, and
            // only for drags that begin in this screen's tree or list.
            const bool aceita = acTransferir->isEnabled() && destino && destino != raiz_ && estadoDoNo(destino) == 0
                                && destino != tvLancamentos->currentItem()
                                && (e->source() == tvLancamentos || e->source() == lvPedidos);
            if (aceita) {
                // The periodic refresh could rebuild the list while one of its rows is being
                // dragged, so the timer rests until the drop or until the pointer leaves the tree.
                if (e->source() == lvPedidos) tmTimer->stop();
                e->acceptProposedAction();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            QTreeWidgetItem *destino = tvLancamentos->itemAt(e->position().toPoint());
            // If the drag ended as a move, the source view would remove the dragged row by itself.
            // Reporting IgnoreAction prevents that; the views change only when the data is read
            // again after the transfer.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
            // The timer is started again before the transfer dialog, so an exception in there
            // cannot leave the refresh stopped. After an error state it stays off.
            if (!erro_) tmTimer->start();
            try {
                soltaEm(destino, e->source());
            } catch (...) {
                fm::HandleException();
            }
            return true;
        }
        case QEvent::DragLeave:
            if (!erro_) tmTimer->start();
            break;
        default: break;
        }
    }
    return T_fm::eventFilter(watched, event);
}

void T_fmDSPreVendas::soltaEm(QTreeWidgetItem *Destino, QObject *Origem)
{
    if (!Destino || !acTransferir->isEnabled()) return;
    qint32 origem = 0, pedido = 0, produto = 0;
    double qde = 0;
    QTreeWidgetItem *selecionado = tvLancamentos->currentItem();
    // From the tree the whole tab is moved, so order, product and quantity stay 0. The false
    // passed to LancamentoDoNo asks for the code alone, as nothing here uses Atual().
    if (Origem == tvLancamentos) {
        if (!EhAtendimento(selecionado)) return;
        origem = LancamentoDoNo(selecionado, false);
    } else if (Origem == lvPedidos) {
        QTreeWidgetItem *item = lvPedidos->currentItem();
        if (!item) return;
        // Without a tab selected the list shows icons, and the dragged one must stand for a tab;
        // its node supplies the origin, and again the whole tab is moved.
        if (!EhAtendimento(selecionado)) {
            auto *no = static_cast<QTreeWidgetItem *>(item->data(colProduto, PapelNo).value<void *>());
            if (!EhAtendimento(no)) return;
            origem = LancamentoDoNo(no, false);
        } else {
            origem = LancamentoDoNo(selecionado, false);
            const int imagem = item->data(colProduto, PapelImagem).toInt();
            // What was dragged sets how much is moved: a 12 row gives the whole order; a 13 row
            // gives the order, the product kept in the unit column and the quantity; a 14 row
            // gives a product with no order. Other rows are refused.
            if (imagem == 12) pedido = item->data(colProduto, PapelDados).toInt();
            else if (imagem == 13) {
                pedido = item->data(colPreco, PapelDados).toInt();
                produto = item->data(colUnidade, PapelDados).toInt();
                qde = item->data(colQde, PapelDados).toDouble();
            } else if (imagem == 14) {
                produto = item->data(colProduto, PapelDados).toInt();
            } else {
                return;
            }
        }
    } else {
        return;
    }
    // Dropping on a group node gives destination 0, so no particular tab is chosen. Dropping on a
    // tab with the same code as the origin does nothing.
    qint32 destino = EhAtendimento(Destino) ? LancamentoDoNo(Destino, false) : 0;
    if (destino == origem) return;
    if (DialogosDoAtendimento::Transferir2(origem, pedido, produto, qde, destino)) refreshPara(destino);
}
