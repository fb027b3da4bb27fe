#pragma once

#include "ReportWindow.h"

// "销售出货汇总统计": the sales-out summary by goods, client, salesperson or department
// (RadioGroup1). A change of mode empties the grid and shapes it again (SetupGrid): the goods
// columns in goods mode, only the grouping column and 金额 in the others.
class TfrmXiaoshouTotalTj : public TReportWindow
{
    Q_OBJECT
public:
    explicit TfrmXiaoshouTotalTj(QWidget* parent = nullptr);

private:
    void RadioGroup1Click();
};
