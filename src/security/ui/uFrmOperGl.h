#pragma once

#include "WindowContext.h"

#include <QDialog>

class QAction;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// 操作员管理: the operators and the roles, each on its page; "新增", "修改" and "删除" act on the
// page shown. The super user "000" can be neither edited nor deleted here, and only the super user
// deletes.
class TFrmOperGl : public QDialog
{
    Q_OBJECT
public:
    TFrmOperGl(const WindowContext& context, QWidget* parent = nullptr);

    // 1 operators, 2 roles.
    int activePage() const;
    void LoadLists();

    void Action1Execute(); // 新增
    void Action2Execute(); // 修改
    void Action3Execute(); // 删除

protected:
    void showEvent(QShowEvent* e) override;

private:
    WindowContext m_context;

    QTreeWidget* currentList() const;
    // Code and name of the selected line of the page shown; false when none is selected.
    bool selected(QString* code, QString* name) const;

    QTabWidget* PageControl1;
    QTreeWidget* lvOperList;
    QTreeWidget* lvPartList;
    QAction* Action1;
    QAction* Action2;
    QAction* Action3;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
};
