#include "AppStyle.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

class DateFormatFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::Polish) {
            // Only a box that still shows its locale's standard form: one whose window chose a form
            // of its own (a month, a time) keeps it.
            auto* edit = qobject_cast<QDateTimeEdit*>(obj);
            if (edit && !qobject_cast<QTimeEdit*>(obj)) {
                const QLocale locale = edit->locale();
                const QString format = edit->displayFormat();
                if (format == locale.dateFormat(QLocale::ShortFormat))
                    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                else if (format == locale.dateTimeFormat(QLocale::ShortFormat))
                    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            }
        }
        return false;
    }
};

} // namespace

void InstallDateFormat(QApplication& app)
{
    static DateFormatFilter* filter = nullptr;
    if (filter)
        return;
    filter = new DateFormatFilter(&app);
    app.installEventFilter(filter);
}

void ApplyAppStyle(QApplication& app)
{
    QFont f = app.font();
    // Without the SC family first, Han characters fall back to Japanese glyph forms.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                   f.family()});
    if (f.pointSizeF() < 9)
        f.setPointSizeF(9);
    app.setFont(f);

    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    auto* qtTr = new QTranslator(&app);
    if (qtTr->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTr);

    InstallDateFormat(app);
}
