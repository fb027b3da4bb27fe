/*
 * Sets the application-wide font, the default locale and Qt's own translations for simplified
 * Chinese on the given QApplication.
 */
#include "AppStyle.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void ApplyAppStyle(QApplication& app)
{
    QFont f = app.font();
    // Without the SC family first, Han characters fall back to Japanese glyph forms.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                   f.family()});
    // Raises the font to at least 9 points; larger platform fonts are kept as they are.
    if (f.pointSizeF() < 9)
        f.setPointSizeF(9);
    app.setFont(f);

    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    auto* qtTr = new QTranslator(&app);
    // If the translation file is not found, the translator is never installed and standard dialogs
    // keep Qt's untranslated texts.
    if (qtTr->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTr);
}
