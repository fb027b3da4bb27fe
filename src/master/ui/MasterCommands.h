#pragma once

// The main window's commands of the master data, one function each.
void OpenEmployeeList(); // "员工档案管理": the employee list (MDI child, one instance)
void OpenClientList();   // "客户档案管理": the client list (MDI child, one instance)
void OpenGoodsList();    // "货品资料管理": the goods list (MDI child, one instance)
void OpenCodeLists();    // "选项...": the code lists (modal)
void OpenCategoryTree(); // "货品类别设置": the category tree in managing mode (modal)
