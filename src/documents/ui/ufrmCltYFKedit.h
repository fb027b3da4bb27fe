#pragma once

#include "DocumentStore.h"
#include "WindowContext.h"

#include <QDialog>
#include <optional>

class DocumentHeaderForm;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TfrmCltYFKGl;

// Who saves and deletes prepayments: the current operator, with every right (the prepayment list
// applies no document rights of its own; the main window's command decides who reaches it).
DocOperator PrepaymentOperator(const WindowContext& context);

// 客户预付款编辑: one prepayment, new or changed, over the prepayment list it was opened from. A new
// prepayment may be followed by the next at once ("连续新增"); a changed one can move to the list's
// other prepayments with the navigator.
class TfrmCltYFKedit : public QDialog
{
    Q_OBJECT
public:
    TfrmCltYFKedit(const WindowContext& context, TfrmCltYFKGl* list, QWidget* parent = nullptr);
    ~TfrmCltYFKedit() override;

    // Mode 0: a new prepayment; 1: the list's current row. Shown modally; returns when closed.
    void ShowEditor(int mode);
    // Shows the list's current prepayment (the navigator, change mode).
    void loadCurrent();
    // A new prepayment: today, amount 0, the next code, the other boxes empty.
    void beginNew();
    // 确定: saves; true when saved (the dialog then closes, or begins the next one).
    bool save();

    DocumentHeaderForm* form;
    QLineEdit* edtCode;
    QLineEdit* edtdate; // 制单日期
    QCheckBox* CheckBox1; // 连续新增
    QWidget* DBNavigator1;
    QToolButton* nbFirst;
    QToolButton* nbPrior;
    QToolButton* nbNext;
    QToolButton* nbLast;
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

    // 取消, Esc or the frame's close: asks first when the boxes were changed since the prepayment was
    // shown (否, the default, keeps the dialog open).
    void reject() override;

private:
    // What the boxes hold, as one value (compared with the value when the prepayment was shown).
    QByteArray typedState() const;

    // Moves the list to another prepayment (receipt rows are passed over) and shows it.
    void navigate(int step); // -2 first, -1 prior, 1 next, 2 last

    WindowContext m_context;
    TfrmCltYFKGl* m_list;
    DocumentStore m_store;
    int m_mode = 0;
    std::optional<Document> m_loaded; // the prepayment changed, as read
    QByteArray m_stateShown;          // typedState() once it was shown
};
