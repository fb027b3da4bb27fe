/*
 * Shows one picture in a scrollable, zoomable dialog and lets the operator load, export or clear
 * it before keeping or dropping the result. TZoomedPicture paints the picture at the current
 * factor. TfrmImageDisp holds the picture, its path and, for GIF sources, the file's own bytes.
 * Every change to the picture or the zoom step ends in refresh, which passes both to the view and
 * updates the actions and status panels. ShowPicture runs the dialog modally and returns the path
 * to keep, so the caller learns of a clear through an empty path.
 */
#include "ufrmImageDisp.h"

#include "Messages.h"
#include "MoneyInWords.h"
#include "PictureFiles.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Factors for zoom steps 1 to 15, indexed by step minus one; step 9 (kActualSize) maps to the 1 in
// the middle.
constexpr double kZoom[15] = {0.05, 0.07, 0.1, 0.15, 0.2, 0.3, 0.5, 0.7, 1, 1.5, 2, 3, 5, 7, 10};

const QString kLoadFilter = QStringLiteral("Image Files (*.bmp *.jpg *.jpeg *.gif);;Bitmap Files (*.jpg *.jpeg);;"
                                           "Bitmap Files (*.gif);;Bitmap Files (*.bmp)");
const QString kExportFilter = QStringLiteral("Bitmap Files (*.jpg *.jpeg);;Bitmap Files (*.gif);;Bitmap Files (*.bmp)");
} // namespace

// The picture at a zoom factor. Enlarged, only the part on screen is painted, straight from the
// picture: a zoomed copy of a photograph at ten times its size would take gigabytes. Reduced, a
// smoothly scaled copy (smaller than the picture) is kept, which looks better than sampling.
class TZoomedPicture : public QWidget
{
public:
    explicit TZoomedPicture(QWidget* parent = nullptr) : QWidget(parent) {}

    void setPicture(const QImage& image, double factor)
    {
        m_image = image;
        m_factor = factor;
        // Each side is at least 1 pixel, so a tiny picture at a small factor keeps a size: 8 px at
        // 0.05 rounds to 0 and becomes 1.
        const QSize size = image.isNull() ? QSize(0, 0)
                                          : QSize(qMax(1, qRound(image.width() * factor)),
                                                  qMax(1, qRound(image.height() * factor)));
        // Only reductions keep a scaled copy, which is smaller than the source. Factor 1 and
        // enlargements keep no copy and paint straight from m_image.
        m_reduced = !image.isNull() && factor < 1
                        ? image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        : QImage();
        // The scroll area does not resize this widget, so this size is what makes its scroll bars
        // appear.
        resize(size);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (m_image.isNull())
            return;
        QPainter p(this);
        const QRect r = event->rect();
        if (!m_reduced.isNull()) {
            // The reduced copy already has the widget's size, so the exposed rectangle is copied
            // one to one.
            p.drawImage(r.topLeft(), m_reduced, r);
        } else if (m_factor == 1) {
            p.drawImage(r.topLeft(), m_image, r);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The exposed rectangle is mapped back into picture coordinates. At factor 2, the
            // rectangle (100,50,40,20) reads (50,25,20,10) from the picture.
            p.drawImage(QRectF(r), m_image,
                        QRectF(r.x() / m_factor, r.y() / m_factor, r.width() / m_factor, r.height() / m_factor));
        }
    }

private:
    QImage m_image;
    QImage m_reduced;
    double m_factor = 1;
};

double TfrmImageDisp::zoomFactor(int step)
{
    // Out-of-range steps are clamped, not rejected: zoomFactor(0) gives 0.05 and zoomFactor(20)
    // gives 10. Step 12 reads index 11, which is 3.
    return kZoom[qBound(1, step, 15) - 1];
}

TfrmImageDisp::TfrmImageDisp(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmImageDisp"));
    setWindowTitle(QStringLiteral("图像显示"));

    // SP_CustomBase serves as the "no icon" marker. The actions made here are shared by the menu,
    // the toolbar and the context menu, so enabling or disabling one action changes it in all
    // three places.
    auto make = [this](const char* name, const QString& text, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (icon != QStyle::SP_CustomBase)
            a->setIcon(style()->standardIcon(icon));
        return a;
    };
    ActAdd = make("ActAdd", QStringLiteral("载入"), QStyle::SP_DialogOpenButton);
    ActExport = make("ActExport", QStringLiteral("输出"), QStyle::SP_DialogSaveButton);
    ActClear = make("ActClear", QStringLiteral("清空"), QStyle::SP_DialogResetButton);
    ActMax = make("ActMax", QStringLiteral("放大"), QStyle::SP_ArrowUp);
    ActMin = make("ActMin", QStringLiteral("缩小"), QStyle::SP_ArrowDown);
    ActOld = make("ActOld", QStringLiteral("原始尺寸"), QStyle::SP_BrowserReload);
    ActOld->setIconText(QStringLiteral("原始"));
    ActFull = make("ActFull", QStringLiteral("全屏"), QStyle::SP_TitleBarMaxButton);
    ActSave = make("ActSave", QStringLiteral("保存"), QStyle::SP_DialogApplyButton);
    ActCancel = make("ActCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton);

    connect(ActAdd, &QAction::triggered, this, &TfrmImageDisp::ActAddExecute);
    connect(ActExport, &QAction::triggered, this, &TfrmImageDisp::ActExportExecute);
    connect(ActClear, &QAction::triggered, this, &TfrmImageDisp::ActClearExecute);
    // ActMax and ActMin step through the table. setZoom clamps the step, and refresh disables each
    // action at its end of the range.
    connect(ActMax, &QAction::triggered, this, [this] { setZoom(m_step + 1); });
    connect(ActMin, &QAction::triggered, this, [this] { setZoom(m_step - 1); });
    connect(ActOld, &QAction::triggered, this, [this] { setZoom(kActualSize); });
    connect(ActFull, &QAction::triggered, this, [this] { setFullView(true); });
    connect(ActSave, &QAction::triggered, this, &QDialog::accept);
    connect(ActCancel, &QAction::triggered, this, &QDialog::reject);

    m_menu = new QMenuBar(this);
    QMenu* edit = m_menu->addMenu(QStringLiteral("编辑"));
    edit->addActions({ActAdd, ActExport, ActClear});
    edit->addSeparator();
    edit->addActions({ActSave, ActCancel});
    QMenu* zoom = m_menu->addMenu(QStringLiteral("缩放"));
    zoom->addActions({ActMax, ActMin, ActOld, ActFull});

    m_tools = new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tools->addActions({ActAdd, ActExport, ActClear});
    m_tools->addSeparator();
    m_tools->addActions({ActMax, ActMin, ActOld, ActFull});
    m_tools->addSeparator();
    m_tools->addActions({ActSave, ActCancel});

    m_view = new TZoomedPicture;
    m_view->setObjectName(QStringLiteral("Image1"));
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->addActions({ActAdd, ActExport, ActClear, ActMax, ActMin, ActOld, ActFull, ActSave, ActCancel});
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // With widgetResizable off, the view keeps its zoomed size instead of being stretched to the
    // viewport.
    m_scroll->setAlignment(Qt::AlignCenter); // centred where it fits, at the edge where it does not
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(m_status);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // Only the second panel stretches. It holds the path; panel 2 holds the pixel size and
        // panel 3 the zoom percentage.
        m_status->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->setMenuBar(m_menu);
    box->addWidget(m_tools);
    box->addWidget(m_scroll, 1);
    box->addWidget(m_status);
    // This call sets the actions and panels for the empty picture before anything is loaded or
    // shown.
    refresh();
}

void TfrmImageDisp::showEvent(QShowEvent* event)
{
    // The window is placed only on its first show. It covers the screen, less 30 pixels of height
    // and never below 200: a 1080-pixel screen gives 1050.
    if (!m_placed) {
        m_placed = true;
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect g = s->geometry();
            setGeometry(g.x(), g.y(), g.width(), qMax(200, g.height() - 30));
        }
    }
    QDialog::showEvent(event);
}

bool TfrmImageDisp::loadFile(const QString& path)
{
    const QImage img = LoadPictureFile(path);
    // On failure the error is shown and the current picture, path and zoom stay unchanged.
    if (img.isNull()) {
        m_context.showMess(PictureReadError(path), MessError);
        return false;
    }
    m_image = img;
    m_path = path;
    m_sourceIsGif = PictureKind(path) == 3;
    m_sourceBytes.clear();
    // The GIF bytes are kept only so exportTo can write them back unchanged. If reading them fails
    // they stay empty, and a GIF export is then refused.
    if (m_sourceIsGif) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            m_sourceBytes = f.readAll();
    }
    setZoom(kActualSize);
    return true;
}

QString TfrmImageDisp::ShowPicture(const QString& path)
{
    // The path is taken even when it names no file, so accepting returns it unchanged.
    m_path = path;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        loadFile(path);
    } else if (!m_start.isNull()) {
        m_image = m_start;
        setZoom(kActualSize);
    }
    refresh();
    // On 保存 the returned path reflects any load or clear done in the dialog. On 取消 or close, the
    // caller's own path comes back.
    return exec() == QDialog::Accepted ? m_path : path;
}

void TfrmImageDisp::setZoom(int step)
{
    m_step = qBound(1, step, 15);
    refresh();
}

void TfrmImageDisp::refresh()
{
    ActMax->setEnabled(m_step < 15);
    ActMin->setEnabled(m_step > 1);
    m_view->setPicture(m_image, zoomFactor(m_step));
    m_panels[1]->setText(m_path);
    m_panels[2]->setText(m_image.isNull() ? QString()
                                          : QStringLiteral("%1x%2").arg(m_image.width()).arg(m_image.height()));
    // The percentage is rounded from the factor: step 1 shows "5%" and step 15 shows "1000%".
    m_panels[3]->setText(QString::number(qRound(zoomFactor(m_step) * 100)) + QLatin1Char('%'));
}

void TfrmImageDisp::ActAddExecute()
{
    // The file dialog opens in the folder of the current path. An empty result means it was
    // cancelled, and nothing changes.
    const QString file =
        m_context.messages().openFileName(QStringLiteral("载入"), QFileInfo(m_path).absolutePath(), kLoadFilter);
    if (!file.isEmpty())
        loadFile(file);
}

void TfrmImageDisp::ActExportExecute()
{
    if (m_image.isNull())
        return;
    const QString file = m_context.messages().saveFileName(QStringLiteral("输出"), QString(), kExportFilter);
    if (!file.isEmpty())
        exportTo(file);
}

bool TfrmImageDisp::exportTo(const QString& chosen)
{
    // The kind follows the extension chosen: a JPEG unless ".gif" or ".bmp" was asked for.
    const int kind = PictureKind(chosen);
    // When PictureKind gives 0, the whole chosen name is kept and an extension is appended.
    // Otherwise the text from the last dot on is replaced by the written kind's extension.
    const QString base = kind == 0 ? chosen : chosen.left(chosen.lastIndexOf(QLatin1Char('.')));
    QByteArray bytes;
    QString file;
    if (kind == 3) {
        // GIF is written unchanged: only a picture read from a GIF file has those bytes.
        if (!m_sourceIsGif || m_sourceBytes.isEmpty()) {
            m_context.showMess(QStringLiteral("当前图片不是GIF格式，不能输出为GIF文件！"), MessError);
            return false;
        }
        // There is no re-encoding here: the bytes are exactly the GIF file that was loaded, so
        // edits could not be carried into it.
        bytes = m_sourceBytes;
        file = base + QStringLiteral(".gif");
    } else if (kind == 1) {
        bytes = EncodeBmp(FromQImage(m_image));
        file = base + QStringLiteral(".bmp");
    } else {
        QString why;
        if (!EncodeJpeg(FromQImage(m_image), &bytes, 90, &why)) {
            m_context.showMess(QStringLiteral("输出图片失败：") + why, MessError);
            return false;
        }
        file = base + QStringLiteral(".jpg");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // or a failed commit leaves any existing file untouched and reports the error.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        m_context.showMess(QStringLiteral("输出图片失败：") + file, MessError);
        return false;
    }
    return true;
}

void TfrmImageDisp::ActClearExecute()
{
    m_image = QImage();
    // The start picture is cleared too, so a later ShowPicture on a path without a file cannot
    // bring it back. The empty m_path makes 保存 return an empty path, which is the signal for a
    // cleared picture.
    m_start = QImage();
    m_sourceBytes.clear();
    m_sourceIsGif = false;
    m_path.clear();
    setZoom(kActualSize);
}

void TfrmImageDisp::setFullView(bool on)
{
    // Repeated calls with the same state do nothing, so showFullScreen or showNormal is not called
    // twice.
    if (m_full == on)
        return;
    m_full = on;
    m_menu->setVisible(!on);
    m_tools->setVisible(!on);
    m_status->setVisible(!on);
    m_scroll->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // In full screen only a 2-pixel margin remains around the picture, with the menu, toolbar,
    // status bar and scroll bars hidden.
    layout()->setContentsMargins(on ? 2 : 0, on ? 2 : 0, on ? 2 : 0, on ? 2 : 0);
    if (on) {
        showFullScreen();
    } else {
        showNormal();
        // Leaving full screen returns to actual size, whatever zoom was reached while in full
        // screen.
        setZoom(kActualSize);
    }
}

void TfrmImageDisp::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Space:
    case Qt::Key_Slash:
        setZoom(kActualSize);
        return;
    case Qt::Key_Escape:
        // In full screen, Escape only leaves full screen. Outside it, Escape falls through to
        // QDialog, which closes the dialog as rejected.
        if (m_full) {
            setFullView(false);
            return;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Page keys move the vertical scroll bar a page and arrows move either bar one step, so
        // the picture can be moved without a mouse.
        bar->triggerAction(event->key() == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub
                                                          : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        m_scroll->horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                                    : QAbstractSlider::SliderSingleStepAdd);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_scroll->verticalScrollBar()->triggerAction(event->key() == Qt::Key_Up ? QAbstractSlider::SliderSingleStepSub
                                                                                : QAbstractSlider::SliderSingleStepAdd);
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

QString ShowPicture(const WindowContext& context, const QString& path, const QImage& current, QWidget* parent)
{
    // The dialog lives on the stack for the duration of the modal exec only. The start picture
    // must be set before ShowPicture, which decides between the file and this picture.
    TfrmImageDisp viewer(context, parent);
    viewer.setStartPicture(current);
    return viewer.ShowPicture(path);
}
