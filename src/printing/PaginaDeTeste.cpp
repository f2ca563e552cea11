/*
 * Creates a printer for this one call and sends it a sample document in which the same group of
 * lines is printed in pitch 0 and again in pitch 1.
 */
#include "printing/Impressoras.h"

#include "core/values/FuncoesTexto.h"
#include "printing/TextPrinter.h"

namespace Impressoras {

void PaginaDeTeste(const QString &Description)
{
    TTextPrinter p(Description, false, 0);
    // The width is read anew for each line, so the filler ends at the last column of the pitch and
    // style then in force.
    auto linha = [&p](const QString &text) { p.WriteLn(Funcoes::PadR(text, p.EffectiveColumns(), u'*')); };
    // One line per attribute, each switched off again after its line.
    auto atributos = [&](const QString &pitch) {
        linha(pitch + QStringLiteral(" "));
        p.SetBold(true);
        linha(pitch + QStringLiteral(" Negrito "));
        p.SetBold(false);
        p.SetItalic(true);
        linha(pitch + QStringLiteral(" Itálico "));
        p.SetItalic(false);
        p.SetStyle(1);
        linha(pitch + QStringLiteral(" Expandido "));
        p.SetStyle(0);
    };

    p.SetStyle(3);
    p.WriteLn(Funcoes::PadC(QStringLiteral("TESTE DE IMPRESSÃO"), p.EffectiveColumns(), u'-'));
    p.SetStyle(0);
    p.Line();
    atributos(QStringLiteral("Normal"));
    p.Line();
    p.SetPitch(1);
    atributos(QStringLiteral("Comprimido"));
    p.SetPitch(0);
    p.DoubleLine();
    p.EndDoc(1, true, true);
}

} // namespace Impressoras
