/*
 * Builds the about dialog: a painted emblem on the left, a bold title and a fixed description on
 * the right, and one button that accepts. The title starts empty and is filled from the
 * application state's name and version each time the dialog is shown, so it always reflects the
 * state at showing time.
 */
#include "ufrmAboutInfo.h"

#include "AppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Paints the 72×72 emblem in code instead of loading an image: a rounded square inset 2 pixels on
// each side with a vertical blue gradient, and three white bars of rising height whose bottoms all
// sit at y = 58 (44+14, 32+26, 20+38).
QPixmap emblem()
{
    QPixmap pm(72, 72);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 72);
    g.setColorAt(0, QColor(0x6F, 0x9B, 0xD6));
    g.setColorAt(1, QColor(0x1F, 0x3A, 0x68));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 68, 68), 14, 14);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(16, 44, 9, 14));
    p.drawRect(QRectF(31, 32, 9, 26));
    p.drawRect(QRectF(46, 20, 9, 38));
    return pm;
}

} // namespace

TfrmAboutInfo::TfrmAboutInfo(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("frmAboutInfo"));
    setWindowTitle(QStringLiteral("关于我们"));

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(emblem());
    picture->setAlignment(Qt::AlignTop);

    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    // The title is 1.4 times the inherited size, so a 9-point font becomes 12.6 points.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    Label1->setFont(f);
    auto* text = new QLabel(QStringLiteral("中小商贸企业的销售管理：订单、出货、退货、收款与预付，\n"
                                           "以及销售、应收、开票的查询统计与分析。\n\n"
                                           "本软件受著作权法保护，未经许可不得复制或传播。"));
    text->setObjectName(QStringLiteral("Label2"));
    auto* right = new QVBoxLayout;
    right->addWidget(Label1);
    right->addWidget(text);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addLayout(right, 1);

    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("btnOk"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void TfrmAboutInfo::showEvent(QShowEvent* e)
{
    // Name and version are joined with no separator.
    Label1->setText(m_context.state().AppName + m_context.state().AppVersion);
    QDialog::showEvent(e);
}
