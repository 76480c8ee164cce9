// Font substitutions for the layouts' faces.
#include "platform/gui/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace gui {
namespace {

// The order of the list decides, not the order of installation. Failing that, the first family
// with "CJK" in its name is taken, and an empty string means none was found.
QString FindCjkFamily() {
    const QStringList installed = QFontDatabase::families();
    const char* const preferred[] = {
        "Noto Serif CJK SC", "Noto Sans CJK SC",      "AR PL UMing CN",      "AR PL SungtiL GB",
        "WenQuanYi Zen Hei", "Noto Sans Mono CJK SC", "Droid Sans Fallback",
    };
    for (const char* name : preferred) {
        const QString family = QString::fromUtf8(name);
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    for (const QString& f : installed) {
        if (f.contains(QLatin1String("CJK"), Qt::CaseInsensitive)) return f;
    }
    return QString();
}

bool g_registered = false;
QString g_family;

}  // namespace

QString CjkFamily() {
    // Before registration an empty result is searched for again on each call; afterwards the
    // stored answer is final, even when empty.
    if (!g_registered && g_family.isEmpty()) g_family = FindCjkFamily();
    return g_family;
}

void RegisterFontSubstitutions() {
    if (g_registered) return;
    g_family = FindCjkFamily();
    g_registered = true;
    if (!g_family.isEmpty()) {
        const QStringList target{g_family};
        for (const char* face :
             {"宋体", "新宋体", "SimSun", "NSimSun", "宋体-方正超大字符集", "MS Sans Serif"}) {
            QFont::insertSubstitutions(QString::fromUtf8(face), target);
        }
    }
    // Must follow the substitutions, because DefaultGuiFont looks them up through LayoutFont.
    if (qApp) QApplication::setFont(DefaultGuiFont());
}

QFont LayoutFont(const QString& face, int pixelSize, bool bold) {
    QFont f(face);
    const QString sub = QFont::substitute(face);
    // QFont::substitute returns the name itself when nothing is registered. The requested face
    // stays first, so it wins where it is installed.
    if (!sub.isEmpty() && sub != face) f.setFamilies({face, sub});
    // Qt accepts only sizes above zero; 0 or -3 becomes 12.
    f.setPixelSize(pixelSize > 0 ? pixelSize : 12);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

QFont DefaultGuiFont() {
    const QString family = CjkFamily();
    return LayoutFont(family.isEmpty() ? QStringLiteral("Sans Serif") : QStringLiteral("宋体"), 12,
                      false);
}

}  // namespace gui
