#pragma once

#include "WindowContext.h"

#include <QDialog>

class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The goods category tree: managed (modes 1 and 3) or picked from (modes 2 and 4).
class TFrmTreeCodeMan : public QDialog
{
    Q_OBJECT
public:
    TFrmTreeCodeMan(const WindowContext& context, QWidget* parent = nullptr);

    // Modes 1 to 4 set the caption, the tree kind and load the tree; any other mode does nothing.
    void SetMode(int mode);
    int mode() const { return m_mode; }
    // Picking: shows the OK/Cancel panel and the window, with the node of this path selected;
    // returns the chosen node's path on OK, the given path otherwise.
    QString SelectPath(const QString& path);

    QTreeWidget* tvTree;
    QPushButton* btnAdd;
    QPushButton* btnAddChild;
    QPushButton* Button1; // rename
    QPushButton* btnDelete;
    QWidget* Panel4;
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消
    QAction* acAdd;
    QAction* acAddChild;
    QAction* acEdit;
    QAction* acDelete;

    // Selects the node with this code (expanding its ancestors); false when there is none.
    bool selectCode(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowContext m_context;

    bool picking() const { return m_mode == 2 || m_mode == 4; }
    void reload(const QString& selectCode);
    QString askName(const QString& caption, const QString& preset);
    void decorate();
    void acAddExecute();
    void acAddChildExecute();
    void acEditExecute();
    void acDeleteExecute();
    void BitBtn1Click();
    void tvTreeDblClick(QTreeWidgetItem* item);

    int m_mode = 0;
    QString m_kind;
};
