#pragma once

#include <QWidget>

class QLabel;

// The start-up window: borderless, 470 × 294, centred, a stretched picture and one status label.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    // Changes the status text and paints it at once, so it stays visible while the next step blocks.
    void setStatus(const QString& text);
    QString status() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* Label1;
};
