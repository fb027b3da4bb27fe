/*
 * Opens the master-data windows from the main window: the employee, client and goods lists as
 * child forms through ShowChildForm, and the code lists and category tree as modal dialogs.
 */
#include "MasterCommands.h"

#include "ShowChildForm.h"
#include "WidgetMessages.h"
#include "uFrmCodeMan.h"
#include "uFrmGoodGl.h"
#include "uFrmMain.h"
#include "uFrmTreeCodeMan.h"
#include "ufrmCltMan.h"
#include "ufrmEmpMan.h"

void OpenEmployeeList()
{
    ShowChildForm(frmEmpMan);
}

void OpenClientList()
{
    ShowChildForm(frmCltMan);
}

void OpenGoodsList()
{
    ShowChildForm(FrmGoodGl);
}

void OpenCodeLists()
{
    TFrmCodeMan dlg(FrmMain);
    DispFormPos(&dlg, 1);
    dlg.exec();
}

void OpenCategoryTree()
{
    TFrmTreeCodeMan dlg(FrmMain);
    dlg.SetMode(1);
    DispFormPos(&dlg, 1);
    dlg.exec();
}
