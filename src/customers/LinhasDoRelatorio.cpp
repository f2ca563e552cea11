/*
 * Prints prepared lines through one detail band. When the report asks for data an index moves to
 * the next line, and before the band prints, that line is copied into a fixed set of labels. Both
 * handlers share the index, so the layout fills Linhas before the run and calls Limpa before
 * filling them again. The opening helper tells the user why a query gives nothing to print.
 */
#include "customers/LinhasDoRelatorio.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"

using namespace Qt::StringLiterals;

namespace LinhasDoRelatorio {

namespace {
// A line shows at most this many cells, because the labels are created once and reused.
constexpr int kCelulas = 14;
}

TCorpo::TCorpo(T_RL &Relatorio) : r_(Relatorio)
{
    for (int i = 0; i < kCelulas; ++i) celulas_.push_back(r_.qrbnDetalhe->Add<TQRLabel>(u"qrlbCelula"_s + QString::number(i + 1)));
    regua_ = r_.qrbnDetalhe->Add<TQRShape>(u"qrshRegua"_s);
    r_.qrRelatorio->DataSet = nullptr;
    r_.qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) {
        ++atual_;
        mais = atual_ < int(Linhas.size());
    };
    r_.qrbnDetalhe->BeforePrint = [this](TQRBand *banda, bool &imprime) {
        if (atual_ < 0 || atual_ >= int(Linhas.size())) {
            imprime = false;
            return;
        }
        const TLinha &l = Linhas[size_t(atual_)];
        banda->Height = l.Altura;
        banda->Color = l.Fundo;
        regua_->Enabled = l.Regua;
        regua_->Width = r_.qrRelatorio->PaperSize().width() - r_.qrRelatorio->LeftMargin - r_.qrRelatorio->RightMargin;
        for (size_t i = 0; i < celulas_.size(); ++i) {
            TQRLabel *c = celulas_[i];
            // A label without a cell is switched off, or it would repeat the text of an earlier
            // line.
            c->Enabled = i < l.Celulas.size();
            if (!c->Enabled) continue;
            const TCelula &d = l.Celulas[i];
            c->Caption = d.Texto;
            c->Left = d.Left, c->Width = d.Width, c->Top = 0.2, c->Height = l.Altura - 0.2;
            c->Alignment = d.Alinhamento | Qt::AlignVCenter;
            c->Font = banda->Font;
            c->Font.setBold(d.Negrito);
            c->FontColor = d.Cor;
        }
    };
}

bool Abre(T_RL &r, TQuery &q)
{
    QString falha;
    try {
        DataBase::AbreDataSet(&q);
    } catch (const Exception &e) {
        falha = e.message();
    }
    if (!falha.isNull()) {
        QString texto = u"Desculpe, foi verificado um erro ao retornar os dados do relatório "_s + r.qrRelatorio->ReportTitle +
                        u"\nMensagem:\n"_s + falha;
        // the statement is for an authenticated administrator only
        if (DataBase::SqlViewerAllowed()) texto += u"\nInstrução SQL:\n"_s + q.SQL();
        if (R_::TextViewer) R_::TextViewer(r.qrRelatorio->ReportTitle, texto);
        return false;
    }
    if (q.Eof()) {
        if (!r.qrlbDescricao->Caption.isEmpty())
            Funcoes::Alerta(u"Perdão, os critérios do relatório "_s + r.qrRelatorio->ReportTitle +
                            u" resultaram em uma consulta vazia.\r\n\r\nCritérios:\r\n"_s + r.qrlbDescricao->Caption);
        return false;
    }
    return true;
}

} // namespace LinhasDoRelatorio
