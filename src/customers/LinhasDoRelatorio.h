#pragma once
// LinhasDoRelatorio: a list report whose body is made of free lines rather than one row of a
// query per band. The layout reads its queries itself, writes every printed line (a payee's
// heading, its sub-lists, their group headings and footers) into Linhas, and the detail band
// prints them one by one, each with its own cells, height, colour and fonts.

#include "shell/relatorios/RL.h"

#include <QtGui/QColor>
#include <vector>

namespace LinhasDoRelatorio {

struct TCelula {
    QString Texto;
    double Left = 0, Width = 40;
    Qt::Alignment Alinhamento = Qt::AlignLeft;
    bool Negrito = false;
    QColor Cor = Qt::black;
};

struct TLinha {
    std::vector<TCelula> Celulas;
    double Altura = 4.2;
    QColor Fundo = Qt::white;
    // a line that only draws a rule across the page's width at its top
    bool Regua = false;

    // A line of the height given; a thin line with only a rule.
    static TLinha Com(double Altura)
    {
        TLinha l;
        l.Altura = Altura;
        return l;
    }
    static TLinha Regra()
    {
        TLinha l;
        l.Altura = 1, l.Regua = true;
        return l;
    }

    TLinha &Celula(const QString &Texto, double Left, double Width, Qt::Alignment A = Qt::AlignLeft, bool Negrito = false,
                   QColor Cor = Qt::black)
    {
        Celulas.push_back({Texto, Left, Width, A, Negrito, Cor});
        return *this;
    }
};

// Lets Relatorio print Linhas as its body: the report runs without a dataset and its detail
// band takes the cells of one line at a time. Call once, from the layout's constructor.
class TCorpo {
public:
    explicit TCorpo(T_RL &Relatorio);
    std::vector<TLinha> Linhas;
    void Limpa() { Linhas.clear(), atual_ = -1; }

private:
    T_RL &r_;
    std::vector<TQRLabel *> celulas_;
    TQRShape *regua_ = nullptr;
    int atual_ = -1;
};

// Opens Consulta for Relatorio: a failure shows the report's error window, an empty result
// with a criteria line the empty-result warning; false in both cases.
bool Abre(T_RL &Relatorio, TQuery &Consulta);

} // namespace LinhasDoRelatorio
