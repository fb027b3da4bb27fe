#pragma once

#include "ReportWindow.h"

// The report windows under their given class names, one instance each (ShowChildForm). Each is the
// report window configured by its definition in the catalogue (by layout key); the sales-out
// summary, which has modes of its own, is in ufrmXiaoshouTotalTj.h.

// "销售订单查询"
class TFrmOutXiaoshouDdCx : public TReportWindow
{
    Q_OBJECT
public:
    explicit TFrmOutXiaoshouDdCx(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("outxiaoshouddcx"), parent) {}
};

// "销售单据查询"
class TFrmOutXiaoshouDeptCX : public TReportWindow
{
    Q_OBJECT
public:
    explicit TFrmOutXiaoshouDeptCX(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("outxiaoshoudeptcx"), parent) {}
};

// "销售收款查询"
class TfrmSKxiaoshouCx : public TReportWindow
{
    Q_OBJECT
public:
    explicit TfrmSKxiaoshouCx(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("skxiaoshoucx"), parent) {}
};

// "销售出货明细统计"
class TfrmXiaoshouDetailTj : public TReportWindow
{
    Q_OBJECT
public:
    explicit TfrmXiaoshouDetailTj(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("xiaoshoudetail"), parent) {}
};

// "客户购货汇总统计"
class TfrmSuppleTotalTj : public TReportWindow
{
    Q_OBJECT
public:
    explicit TfrmSuppleTotalTj(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("suppletotal"), parent) {}
};

// "销售人员销货汇总"
class TfrmEmpTotalTj : public TReportWindow
{
    Q_OBJECT
public:
    explicit TfrmEmpTotalTj(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("emptotal"), parent) {}
};

// "客户购货明细统计"
class TfrmSuppleDetailTj : public TReportWindow
{
    Q_OBJECT
public:
    explicit TfrmSuppleDetailTj(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("suppledetail"), parent) {}
};

// "销售人员销货明细"
class TfrmEmpDetailTj : public TReportWindow
{
    Q_OBJECT
public:
    explicit TfrmEmpDetailTj(QWidget* parent = nullptr) : TReportWindow(QStringLiteral("empdetail"), parent) {}
};
