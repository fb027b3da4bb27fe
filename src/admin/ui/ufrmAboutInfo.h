#pragma once

#include <QDialog>

class QLabel;

// 关于我们: the program's name and version.
class TfrmAboutInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAboutInfo(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* Label1;
};
