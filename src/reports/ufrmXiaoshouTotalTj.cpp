#include "ufrmXiaoshouTotalTj.h"

#include "ReportFilterPanel.h"

#include <QLabel>

TfrmXiaoshouTotalTj::TfrmXiaoshouTotalTj(QWidget* parent) : TReportWindow(QStringLiteral("xiaoshoutotal"), parent)
{
    connect(filterPanel(), &ReportFilterPanel::choiceChanged, this, [this](FilterId id) {
        if (id == FilterId::Group)
            RadioGroup1Click();
    });
}

void TfrmXiaoshouTotalTj::RadioGroup1Click()
{
    // The result belongs to the mode it was queried in: the operator queries again.
    DBGridEh1->closeQuery();
    StatusPanels[2]->clear();
    SetupGrid();
}
