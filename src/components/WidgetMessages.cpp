#include "WidgetMessages.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace {
const QString kCaption = QStringLiteral("系统提示");

// Icons and type names from the name alone. Qt's default provider asks the MIME database, which
// opens files to look at their first bytes; opening the SQLite database file (or its -wal/-shm)
// through a second descriptor and closing it drops every POSIX lock the process holds on that file,
// so another workstation's process could take the database for unused and delete the WAL under us.
// A platform dialog may read files in-process too, hence Qt's own dialog everywhere.
class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        return QAbstractFileIconProvider::icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

// The file list's dates in the program's own form. Qt's file model writes them in the operating
// system's locale, not the program's ("13 Dec …" on a system set to English or C).
class FileDateProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QDateTime when = files->lastModified(mapToSource(index));
                return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
            }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kDateColumn = 3; // QFileSystemModel: name, size, type, date modified
};

// Where the keys went before a modal box, given back after it. A box can outlive the widget that
// had the focus (a cell's editor closed while the box was up, by the very event that showed it): the
// window then has no focus widget, the keys reach no window's key handling and every shortcut is
// dead until a click. The focus then goes to the nearest container of that widget still there.
class FocusKeeper
{
public:
    FocusKeeper()
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            m_chain << w;
            if (w->isWindow())
                break;
        }
    }
    ~FocusKeeper()
    {
        if (m_chain.isEmpty() || QApplication::activeModalWidget())
            return; // nothing to give back, or another modal window is still in front
        QWidget* window = m_chain.last();
        if (!window || !window->isVisible())
            return;
        if (QWidget* now = QApplication::focusWidget(); now && now != window && now->window() == window)
            return; // the focus is back inside the window
        for (const QPointer<QWidget>& w : std::as_const(m_chain)) {
            if (!w || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
                continue;
            window->activateWindow();
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }

private:
    QList<QPointer<QWidget>> m_chain; // the focus widget, its parents, its window last
};

QString runFileDialog(QFileDialog* dlg)
{
    FocusKeeper keeper;
    std::unique_ptr<QFileDialog> owner(dlg);
    if (dlg->exec() != QDialog::Accepted)
        return QString();
    return dlg->selectedFiles().value(0);
}
} // namespace

QFileDialog* WidgetMessages::newFileDialog(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    static NameOnlyIconProvider provider;
    auto* dlg = new QFileDialog(parent, title, dir, filter);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setIconProvider(&provider);
    dlg->setProxyModel(new FileDateProxy(dlg));
    return dlg;
}

QWidget* WidgetMessages::parentWindow()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

int WidgetMessages::showMess(const QString& text, int kind)
{
    return showMessDetails(text, kind, QString());
}

int WidgetMessages::showMessDetails(const QString& text, int kind, const QString& details)
{
    FocusKeeper keeper;
    QMessageBox box(parentWindow());
    box.setWindowTitle(kCaption);
    box.setText(text);
    if (!details.isEmpty())
        box.setDetailedText(details);
    switch (kind) {
    case MessQuestion:
    case MessQuestionNo: {
        box.setIcon(QMessageBox::Question);
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(kind == MessQuestionNo ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? AnswerYes : AnswerNo;
    }
    case MessWarning: box.setIcon(QMessageBox::Warning); break;
    case MessError: box.setIcon(QMessageBox::Critical); break;
    default: box.setIcon(QMessageBox::Information); break;
    }
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    return 0;
}

bool WidgetMessages::confirm(const QString& text, const QString& caption)
{
    FocusKeeper keeper;
    QMessageBox box(parentWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void WidgetMessages::errorBox(const QString& text, const QString& caption)
{
    FocusKeeper keeper;
    QMessageBox box(parentWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(QMessageBox::Critical);
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

QString WidgetMessages::openFileName(const QString& title, const QString& dir, const QString& filter)
{
    QFileDialog* dlg = newFileDialog(parentWindow(), title, dir, filter);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dlg);
}

QString WidgetMessages::saveFileName(const QString& title, const QString& dir, const QString& filter)
{
    QFileDialog* dlg = newFileDialog(parentWindow(), title, dir, filter);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    return runFileDialog(dlg);
}

QString WidgetMessages::existingDirectory(const QString& title, const QString& dir)
{
    QFileDialog* dlg = newFileDialog(parentWindow(), title, dir, QString());
    dlg->setFileMode(QFileDialog::Directory);
    dlg->setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dlg);
}

namespace {

bool runInputDialog(QWidget* parent, const QString& title, const QString& label, QString* text,
                    QLineEdit::EchoMode echo)
{
    FocusKeeper keeper;
    QInputDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("InputDialog"));
    dlg.setWindowTitle(title);
    dlg.setLabelText(label);
    dlg.setTextEchoMode(echo);
    dlg.setTextValue(*text);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *text = dlg.textValue();
    return true;
}

} // namespace

bool WidgetMessages::inputText(const QString& title, const QString& label, QString* text)
{
    return runInputDialog(parentWindow(), title, label, text, QLineEdit::Normal);
}

bool WidgetMessages::inputSecret(const QString& title, const QString& label, QString* text)
{
    return runInputDialog(parentWindow(), title, label, text, QLineEdit::Password);
}

bool WidgetMessages::openDocument(const QString& path, const std::function<void()>& failedLater)
{
    if (!QFileInfo::exists(path))
        return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The free desktops open a file through their opener program, which Qt only starts: nothing
    // registered for the file's type, or its program failing, ends the opener with a failure after
    // Qt has reported success. Started here, its end tells.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        auto* p = new QProcess(qApp);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        auto done = [p, failedLater](bool ok) {
            if (!ok && failedLater)
                failedLater();
            p->deleteLater();
        };
        QObject::connect(p, &QProcess::finished, p, [done](int code, QProcess::ExitStatus status) {
            done(status == QProcess::NormalExit && code == 0);
        });
        p->start(opener, {path});
        if (!p->waitForStarted()) {
            p->deleteLater();
            return false;
        }
        return true;
    }
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool WidgetMessages::openUrl(const QString& url)
{
    const QUrl u(url);
    return u.isValid() && !u.scheme().isEmpty() && QDesktopServices::openUrl(u);
}

void WidgetMessages::busy(bool on)
{
    if (on) {
        if (m_busyDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0) {
        if (--m_busyDepth == 0)
            QApplication::restoreOverrideCursor();
    }
}

void DispFormPos(QWidget* window, int mode)
{
    if (!window)
        return;
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow(); active && active != window)
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    if (mode == 2) {
        const int w = qMax(800, avail.width() * 9 / 10);
        const int h = qMax(600, avail.height() * 9 / 10);
        window->resize(qMin(w, avail.width()), qMin(h, avail.height()));
        window->move(avail.center() - QPoint(window->width() / 2, window->height() / 2));
        return;
    }
    // A window not yet shown has no size of its own until its layout gave it one (a dialog starts
    // at 100 × 30): size it first, or it lands half its size right of and below the centre.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized) && window->layout())
        window->adjustSize();
    QSize size = window->size().boundedTo(avail.size());
    window->resize(size);
    QRect over = avail;
    if (QWidget* active = QApplication::activeWindow(); active && active != window && active->isVisible())
        over = active->frameGeometry();
    QPoint topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2);
    // QRect::right() is the last pixel, one short of left + width: a window as wide as the screen
    // would otherwise get a bound below its minimum.
    topLeft.setX(qBound(avail.left(), topLeft.x(), avail.left() + avail.width() - size.width()));
    topLeft.setY(qBound(avail.top(), topLeft.y(), avail.top() + avail.height() - size.height()));
    window->move(topLeft);
}
