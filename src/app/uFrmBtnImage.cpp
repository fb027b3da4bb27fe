/*
 * Builds the desktop window: a tab widget with vertical tabs on the left, one page per business
 * menu, each page holding section labels and rows of ActionButtons bound by name to the main
 * window's actions. The constructor builds every page; the first showEvent then hides the tabs
 * whose top menu is hidden, which needs the global FrmMain to exist. Buttons look up actions only
 * through FrmMain, so names the main window lacks simply produce no button. Each button then
 * follows its action's visibility for as long as both live.
 */
#include "uFrmBtnImage.h"

#include "DocumentKinds.h"
#include "uFrmMain.h"

#include <QAction>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

ActionButton::ActionButton(QAction* action, bool large, QWidget* parent) : QToolButton(parent)
{
    // For example, the action "Action401" gives the button "btn401"'s counterpart "btnAction401".
    setObjectName(QStringLiteral("btn") + action->objectName());
    setDefaultAction(action);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Large: 48-pixel icon under the caption in a 118×92 box; small: 24-pixel icon beside it in
    // 150×36.
    if (large) {
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setIconSize(QSize(48, 48));
        setFixedSize(118, 92);
    } else {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(24, 24));
        setFixedSize(150, 36);
    }
    // A tool button takes the caption, picture and enabled state of its action, not its visibility.
    setVisible(action->isVisible());
    // The button is the connection's context, so the lambda stops being called once the button is
    // destroyed.
    connect(action, &QAction::visibleChanged, this, [this, action] { setVisible(action->isVisible()); });
}

namespace {

QAction* mainAction(const QString& name)
{
    // Null when no main window exists; buttonRow then leaves that button out.
    return FrmMain ? FrmMain->action(name) : nullptr;
}

// A row of buttons for the named actions (those the main window has).
QHBoxLayout* buttonRow(QWidget* parent, const QStringList& actions, bool large)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (const QString& name : actions)
        if (QAction* a = mainAction(name))
            row->addWidget(new ActionButton(a, large, parent));
    // The stretch keeps the buttons packed to the left, whatever their count.
    row->addStretch(1);
    return row;
}

// The buttons of the document kinds' windows, row by row as the kind table places them, each row
// in the order of the actions.
QList<QStringList> documentWindowRows()
{
    QList<QStringList> rows;
    for (const DocumentKind* k : documentKindsByAction()) {
        // Grows the list until index desktopRow exists: a first kind with desktopRow 2 appends
        // three lists, leaving rows 0 and 1 empty until other kinds fill them.
        while (rows.size() <= k->desktopRow)
            rows.append(QStringList());
        rows[k->desktopRow].append(k->window.action);
    }
    return rows;
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #1F3A68; border-bottom: 1px solid #9DB3D0; padding-bottom: 2px;"));
    return l;
}

// Tabs on the left edge with their captions written top to bottom, one upright character under the
// other, as Chinese reads in a narrow column.
class SideTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        const QFontMetrics fm(boldFont());
        // Sized with the bold font, so the current tab, drawn bold, fits. Four characters with a
        // line step of 16 give a height of 4×16+14 = 78.
        return QSize(fm.height() + 14, int(tabText(index).size()) * lineStep() + 14);
    }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            // The style draws only the tab's shape; the caption is drawn below one character at a
            // time.
            p.drawControl(QStyle::CE_TabBarTabShape, opt);
            const bool current = i == currentIndex();
            const QFont f = current ? boldFont() : font();
            p.setFont(f);
            p.setPen(current ? QColor(0x1F, 0x3A, 0x68) : palette().color(QPalette::WindowText));
            const QFontMetrics fm(f);
            const QRect r = tabRect(i);
            const QString text = tabText(i);
            const int step = lineStep();
            // Starts half the text's height above the centre: centre 50, four characters, step 16
            // gives y = 18, and the characters sit at 18, 34, 50 and 66.
            int y = r.center().y() - int(text.size()) * step / 2;
            for (const QChar c : text) {
                p.drawText(QRect(r.left(), y, r.width(), step), Qt::AlignCenter, QString(c));
                y += step;
            }
        }
    }

private:
    // Rows sit one pixel closer than the bold font's height.
    int lineStep() const { return QFontMetrics(boldFont()).height() - 1; }
    QFont boldFont() const
    {
        QFont f = font();
        f.setBold(true);
        return f;
    }
};

class SideTabWidget : public QTabWidget
{
public:
    explicit SideTabWidget(QWidget* parent) : QTabWidget(parent)
    {
        // A tab bar can only be replaced before any tab is added, so this precedes every addPage.
        setTabBar(new SideTabBar(this));
        setTabPosition(QTabWidget::West);
    }
};

} // namespace

TFrmBtnImage::TFrmBtnImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBtnImage"));
    setWindowTitle(QStringLiteral("桌面"));
    // A fixed frame with only a close box.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Being sized, the window keeps this size when opened in the MDI area; the frame grows around
    // it.
    setFixedSize(699, 452);

    PageControl1 = new SideTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    // 业务管理: the document windows large, the queries and two lists small.
    {
        // Page names must be "ti" plus the menu's number: applyMenuVisibility turns "ti300" into
        // the menu "mi300".
        QWidget* p = addPage(QStringLiteral("ti300"), QStringLiteral("业务管理"));
        auto* v = new QVBoxLayout(p);
        v->addWidget(sectionLabel(QStringLiteral("销售业务"), p));
        // One row of large buttons per desktopRow of the document kinds.
        for (const QStringList& row : documentWindowRows())
            v->addLayout(buttonRow(p, row, true));
        v->addWidget(sectionLabel(QStringLiteral("查询与资料"), p));
        v->addLayout(buttonRow(p, {"Action306", "Action307", "Action308"}, false));
        v->addLayout(buttonRow(p, {"Action203", "Action202"}, false));
        v->addStretch(1);
    }
    // 报表中心: three groups.
    {
        QWidget* p = addPage(QStringLiteral("ti400"), QStringLiteral("报表中心"));
        auto* v = new QVBoxLayout(p);
        v->addWidget(sectionLabel(QStringLiteral("销售订单统计"), p));
        v->addLayout(buttonRow(p, {"Action401", "Action402"}, false));
        v->addWidget(sectionLabel(QStringLiteral("销售出库统计"), p));
        v->addLayout(buttonRow(p, {"Action403", "Action404", "Action407", "Action408"}, false));
        v->addLayout(buttonRow(p, {"Action409", "Action410", "Action411", "Action412"}, false));
        v->addWidget(sectionLabel(QStringLiteral("应收货款统计"), p));
        v->addLayout(buttonRow(p, {"Action405", "Action406"}, false));
        v->addStretch(1);
    }
    {
        QWidget* p = addPage(QStringLiteral("ti500"), QStringLiteral("销售分析"));
        auto* v = new QVBoxLayout(p);
        v->addWidget(sectionLabel(QStringLiteral("销售分析"), p));
        v->addLayout(buttonRow(p, {"Action501", "Action502"}, true));
        v->addStretch(1);
    }
    {
        QWidget* p = addPage(QStringLiteral("ti200"), QStringLiteral("基本资料"));
        auto* v = new QVBoxLayout(p);
        v->addWidget(sectionLabel(QStringLiteral("基本资料"), p));
        v->addLayout(buttonRow(p, {"Action201", "Action202", "Action203"}, true));
        v->addLayout(buttonRow(p, {"Action205", "Action204"}, true));
        v->addStretch(1);
    }
    {
        QWidget* p = addPage(QStringLiteral("ti100"), QStringLiteral("系统管理"));
        auto* v = new QVBoxLayout(p);
        v->addWidget(sectionLabel(QStringLiteral("系统管理"), p));
        v->addLayout(buttonRow(p, {"Action101", "Action102", "Action103", "Action110"}, true));
        v->addLayout(buttonRow(p, {"Action104", "Action105", "Action106", "Action107"}, true));
        v->addStretch(1);
    }
    // The first visible page may replace this on the first show.
    PageControl1->setCurrentIndex(0);
}

QWidget* TFrmBtnImage::addPage(const QString& name, const QString& caption)
{
    auto* page = new QWidget(PageControl1);
    page->setObjectName(name);
    PageControl1->addTab(page, caption);
    PageControl1->setTabToolTip(PageControl1->count() - 1, caption);
    return page;
}

void TFrmBtnImage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Runs once: later shows, even after another login, do not re-read the menus.
    if (!m_pagesSet) {
        m_pagesSet = true;
        applyMenuVisibility();
    }
}

void TFrmBtnImage::applyMenuVisibility()
{
    // Without a main window every tab stays visible.
    if (!FrmMain)
        return;
    int firstVisible = -1;
    for (int i = 0; i < PageControl1->count(); ++i) {
        // "ti300".mid(2) is "300", giving "mi300".
        const QString menu = QStringLiteral("mi") + PageControl1->widget(i)->objectName().mid(2);
        const bool visible = FrmMain->topMenuVisible(menu);
        PageControl1->setTabVisible(i, visible);
        if (visible && firstVisible < 0)
            firstVisible = i;
    }
    // When no tab is visible the current index is left as it was.
    if (firstVisible >= 0)
        PageControl1->setCurrentIndex(firstVisible);
}
