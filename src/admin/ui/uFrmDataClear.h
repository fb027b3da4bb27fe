#pragma once

#include "WindowContext.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QPushButton;

// 数据清理: empties the ticked groups of tables in one transaction.
class TFrmDataClear : public QDialog
{
    Q_OBJECT
public:
    TFrmDataClear(const WindowContext& context, QWidget* parent = nullptr);

    void btnAllClick();
    void btnNoneClick();
    void btnOkClick();

private:
    WindowContext m_context;
    QList<QCheckBox*> m_boxes; // CheckBox1 … CheckBox8, in the order of the groups
    QPushButton* btnAll;
    QPushButton* btnNone;
    QPushButton* btnOk;
    QPushButton* btnClose;
};

namespace DataClearText {
inline const QString Question = QStringLiteral("数据清理，将删除所有列表框所选中的所有数据表的数据，\n"
                                               "建议您在清理之前，备份当前数据，真的要清除当前数据吗？");
inline const QString Cleared = QStringLiteral("数据清理成功！");
inline const QString Failed = QStringLiteral("操作失败，请检查连接...");
} // namespace DataClearText
