#pragma once

#include "Employees.h"
#include "MasterEditor.h"

#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The employee editor, with the photograph.
class TfrmEmpEdit : public TMasterEditor
{
    Q_OBJECT
public:
    TfrmEmpEdit(const WindowContext& context, TMasterListWindow* list, QWidget* parent = nullptr);

    QLineEdit* edtcode;
    QLineEdit* edtName;
    QComboBox* cbbsex;
    QComboBox* cbbdept;
    QComboBox* cbbduty;
    QLineEdit* edtphone;
    QPlainTextEdit* Mem;
    QCheckBox* cbFlag;
    QLabel* Image1;
    QPushButton* BitBtn1; // 载入图片
    QPushButton* BitBtn2; // 清空显示

    // The remembered picture path and the picture shown.
    QString picturePath() const { return m_path; }
    const QImage& picture() const { return m_image; }
    // Takes the picture of a file as the picture window's result does: a path that differs from
    // the remembered one is loaded (an empty one clears the picture).
    void takePicture(const QString& path);

protected:
    void clearFields() override;
    void loadRecord(qint64 id) override;
    QString saveRecord() override;
    QWidget* firstField() const override;
    QWidget* continueField() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPictureWindow();
    void showPicture(const QImage& image, const QString& path);
    EmployeeRecord collect() const;

    QString m_path;
    QImage m_image;
};
