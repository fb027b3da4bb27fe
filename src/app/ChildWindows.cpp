/*
 * Defines the single-instance window pointers declared in ChildWindows.h, one for each document,
 * query and report window class. Each starts null, so no window counts as open until one is
 * created and assigned.
 */
#include "ChildWindows.h"

// These are globals with static initialisation, so they are already null before any code runs.
TFrmOutXiaoshouDdGl* FrmOutXiaoshouDdGl = nullptr;
TfrmOutXiaoshouDeptGl* frmOutXiaoshouDeptGl = nullptr;
TFrmInXiaoshouDeptGl* FrmInXiaoshouDeptGl = nullptr;
TfrmCltYFKGl* frmCltYFKGl = nullptr;
TfrmSKxiaoshouDeptGl* frmSKxiaoshouDeptGl = nullptr;
TFrmOutXiaoshouDdCx* FrmOutXiaoshouDdCx = nullptr;
TFrmOutXiaoshouDeptCX* FrmOutXiaoshouDeptCX = nullptr;
TfrmSKxiaoshouCx* frmSKxiaoshouCx = nullptr;
TFrmXiaoshouDdTotalTj* FrmXiaoshouDdTotalTj = nullptr;
TfrmXiaoshouDdDetailTj* frmXiaoshouDdDetailTj = nullptr;
TfrmXiaoshouTotalTj* frmXiaoshouTotalTj = nullptr;
TfrmXiaoshouDetailTj* frmXiaoshouDetailTj = nullptr;
TfrmSkChangeTotalFx* frmSkChangeTotalFx = nullptr;
TfrmSkChangeDetailFx1* frmSkChangeDetailFx1 = nullptr;
TfrmSuppleTotalTj* frmSuppleTotalTj = nullptr;
TfrmSuppleDetailTj* frmSuppleDetailTj = nullptr;
TfrmEmpTotalTj* frmEmpTotalTj = nullptr;
TfrmEmpDetailTj* frmEmpDetailTj = nullptr;
TfrmKPxiaoshouTotalTJ* frmKPxiaoshouTotalTJ = nullptr;
TfrmKPxiaoshouDetailTJ* frmKPxiaoshouDetailTJ = nullptr;
TfrmXiaoshouPriceFx* frmXiaoshouPriceFx = nullptr;
TfrmXiaoshouGoodFx* frmXiaoshouGoodFx = nullptr;
