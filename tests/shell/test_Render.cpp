// Text really renders: a window with accented captions is drawn to an image and its labels
// must hold ink, with the accents drawn from the font (a machine without fonts draws
// nothing, or boxes, and says nothing). Not a pixel comparison: any font will do.
// With GESTAOBAR_SCREENSHOTS naming a folder the image is kept there.

#include "core/values/Utf8.h"
#include "shell/fmProgresso.h"

#include <QtCore/QDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace {

// Pixels that differ clearly from the label's background.
int inkOf(const QImage &image)
{
    const QColor background = image.pixelColor(0, 0);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 96)
                ++ink;
        }
    return ink;
}

QImage grabText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
    return label->grab().toImage();
}

TEST(Render, AccentedCaptionsDrawWithARealFont)
{
    ASSERT_FALSE(QFontDatabase::families().isEmpty()) << "no font installed (fonts-dejavu-core)";
    fmProgresso::Progresso(1, 2, u8("Configurações"), 1, 2, u8("Ação"));
    T_fmProgresso *w = fmProgresso::Window();
    ASSERT_TRUE(w);
    w->repaint();

    const QFont font = w->lbProgresso->font();
    const QFontMetrics metrics(font);
    EXPECT_FALSE(QFontInfo(font).family().isEmpty());
    for (char32_t c : {U'ç', U'õ', U'ã', U'Ç'}) EXPECT_TRUE(metrics.inFontUcs4(c)) << "glyph " << unsigned(c);

    const QImage window = w->grab().toImage();
    EXPECT_GT(inkOf(w->lbProgresso->grab().toImage()), 40) << "the caption left no ink";
    EXPECT_GT(inkOf(w->lbProgresso2->grab().toImage()), 15);
    // The accents themselves are drawn: the same word without them gives another picture.
    EXPECT_TRUE(grabText(w->lbProgresso2, u8("Ação")) != grabText(w->lbProgresso2, u8("Acao")))
        << "the accents left no mark";

    if (const QString folder = qEnvironmentVariable("GESTAOBAR_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(window.save(QDir(folder).filePath(QStringLiteral("progresso.png"))));
    }
    fmProgresso::Progresso();
}

} // namespace
