/*
 * A borderless splash window of fixed size, centred on the primary screen, that paints its own
 * gradient, title and version text, and shows one status label along its bottom edge. setStatus
 * replaces the label text, paints it at once and runs pending non-input events, so start-up code
 * that calls it between blocking steps keeps each message visible.
 */
#include "ufrmSplash.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(470, 294);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(14);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    // The label spans the width less 24 pixels on each side (470 − 48 = 422) and sits 40 pixels
    // above the bottom (294 − 40 = 254).
    Label1->setGeometry(24, 294 - 40, 470 - 48, 24);
    Label1->setText(QStringLiteral("系统正在启动，请稍候 ....."));
    // Without a primary screen the window keeps its default position.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TfrmSplash::setStatus(const QString& text)
{
    Label1->setText(text);
    // repaint paints now rather than scheduling an update; excluding user input keeps clicks and
    // keys made during start-up from being handled here.
    Label1->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TfrmSplash::status() const
{
    return Label1->text();
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    // The picture: drawn, so it always fills the window whatever its size.
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xE8, 0xF1, 0xFB));
    g.setColorAt(1, QColor(0x9D, 0xC3, 0xEA));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x1F, 0x3A, 0x68));
    QFont title = font();
    title.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 70, width(), 50), Qt::AlignCenter, QStringLiteral("Tarvo 销售管理软件"));
    QFont sub = title;
    sub.setPixelSize(15);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(0, 125, width(), 30), Qt::AlignCenter, QStringLiteral("v2.38  SQL网络版"));
    p.setPen(QColor(0x1F, 0x3A, 0x68, 90));
    // The -1 adjustment keeps the right and bottom border lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
