#pragma once

#include "MasterListWindow.h"

class QAction;
class QToolButton;
class QTreeWidget;

// The goods list: the master list with the category tree at its left, filtering while the code,
// name or specs (规格) is typed, and the batch change of category.
class TFrmGoodGl : public TMasterListWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TFrmGoodGl(const WindowContext& context, QWidget* parent = nullptr);
    explicit TFrmGoodGl(QWidget* parent = nullptr);
    ~TFrmGoodGl() override;

    QTreeWidget* tvTree;
    QToolButton* SpeedButton2; // hides or shows the tree
    QAction* N4;               // 更改当前所选商品类型

    // The batch category change of N4 (after its question).
    void changeSelectedCategory();

protected:
    void openEditor(int mode) override;
    QString deleteQuestion() const override;
    Sql extraCondition() const override;
    bool canQuery() const override;
    QString printTitle() const override { return QStringLiteral("商品资料列表"); }
    void showEvent(QShowEvent* event) override;

private:
    bool m_treeLoaded = false;
};
