/*
 * Opens the master-data windows: the three lists go through ShowChildForm, while the code lists
 * and the category tree run as modal dialogs on the main window's context, placed by DispFormPos
 * first.
 */
#include "MasterCommands.h"

#include "ShowChildForm.h"
#include "WidgetMessages.h"
#include "uFrmCodeMan.h"
#include "uFrmGoodGl.h"
#include "uFrmTreeCodeMan.h"
#include "ufrmCltMan.h"
#include "ufrmEmpMan.h"

void OpenEmployeeList()
{
    ShowChildForm<TfrmEmpMan>();
}

void OpenClientList()
{
    ShowChildForm<TfrmCltMan>();
}

void OpenGoodsList()
{
    ShowChildForm<TFrmGoodGl>();
}

void OpenCodeLists()
{
    TFrmCodeMan dlg(ChildForms::context(), ChildForms::mainWindow());
    DispFormPos(&dlg, 1);
    dlg.exec();
}

void OpenCategoryTree()
{
    TFrmTreeCodeMan dlg(ChildForms::context(), ChildForms::mainWindow());
    // Mode 1 is the managing mode named by this command's declaration.
    dlg.SetMode(1);
    DispFormPos(&dlg, 1);
    dlg.exec();
}
