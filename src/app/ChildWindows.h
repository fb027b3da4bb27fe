#pragma once

// The single-instance references of the document and report windows (MDI children, one open
// instance each). ShowChildForm keeps them: set while the window is open, null otherwise; editors,
// pickers and drill-downs reach an open window through them. A window class defines no reference
// of its own: its unit includes this header (the master-data windows declare theirs in their own
// headers, the desktop window in uFrmBtnImage.h).

class TFrmOutXiaoshouDdGl;
class TfrmOutXiaoshouDeptGl;
class TFrmInXiaoshouDeptGl;
class TfrmCltYFKGl;
class TfrmSKxiaoshouDeptGl;
class TFrmOutXiaoshouDdCx;
class TFrmOutXiaoshouDeptCX;
class TfrmSKxiaoshouCx;
class TFrmXiaoshouDdTotalTj;
class TfrmXiaoshouDdDetailTj;
class TfrmXiaoshouTotalTj;
class TfrmXiaoshouDetailTj;
class TfrmSkChangeTotalFx;
class TfrmSkChangeDetailFx1;
class TfrmSuppleTotalTj;
class TfrmSuppleDetailTj;
class TfrmEmpTotalTj;
class TfrmEmpDetailTj;
class TfrmKPxiaoshouTotalTJ;
class TfrmKPxiaoshouDetailTJ;
class TfrmXiaoshouPriceFx;
class TfrmXiaoshouGoodFx;

// Sales documents
extern TFrmOutXiaoshouDdGl* FrmOutXiaoshouDdGl;
extern TfrmOutXiaoshouDeptGl* frmOutXiaoshouDeptGl;
extern TFrmInXiaoshouDeptGl* FrmInXiaoshouDeptGl;
extern TfrmCltYFKGl* frmCltYFKGl;
extern TfrmSKxiaoshouDeptGl* frmSKxiaoshouDeptGl;
// Document queries
extern TFrmOutXiaoshouDdCx* FrmOutXiaoshouDdCx;
extern TFrmOutXiaoshouDeptCX* FrmOutXiaoshouDeptCX;
extern TfrmSKxiaoshouCx* frmSKxiaoshouCx;
// Statistics and analyses
extern TFrmXiaoshouDdTotalTj* FrmXiaoshouDdTotalTj;
extern TfrmXiaoshouDdDetailTj* frmXiaoshouDdDetailTj;
extern TfrmXiaoshouTotalTj* frmXiaoshouTotalTj;
extern TfrmXiaoshouDetailTj* frmXiaoshouDetailTj;
extern TfrmSkChangeTotalFx* frmSkChangeTotalFx;
extern TfrmSkChangeDetailFx1* frmSkChangeDetailFx1;
extern TfrmSuppleTotalTj* frmSuppleTotalTj;
extern TfrmSuppleDetailTj* frmSuppleDetailTj;
extern TfrmEmpTotalTj* frmEmpTotalTj;
extern TfrmEmpDetailTj* frmEmpDetailTj;
extern TfrmKPxiaoshouTotalTJ* frmKPxiaoshouTotalTJ;
extern TfrmKPxiaoshouDetailTJ* frmKPxiaoshouDetailTJ;
extern TfrmXiaoshouPriceFx* frmXiaoshouPriceFx;
extern TfrmXiaoshouGoodFx* frmXiaoshouGoodFx;
