#!/usr/bin/python3
"""Writes the import sample workbooks (Excel 97-2003 format) beside the program:
sample1.xls for goods, sample2.xls for clients. Their first-row headers are the worksheet
columns that the installed import mappings (cfg_import.F_Field) expect."""
import sys
import xlwt

GOODS_HEADERS = ["货品编码", "货品名称", "货品类型", "商品规格", "计量单位", "货品条码",
                 "参考售价", "销售单价", "默认仓库", "备注"]
GOODS_ROWS = [
    ["SP0001", "矿泉水 550ml", "\\\\食品\\饮料", "550ml*24", "箱", "6901234500017", 28.0, 30.0, "销售一部", ""],
    ["SP0002", "绿茶 500ml", "\\\\食品\\饮料", "500ml*15", "箱", "6901234500024", 36.5, 39.0, "销售一部", ""],
    ["SP0003", "苏打饼干", "\\\\食品\\零食", "400g", "包", "6901234500031", 8.8, 9.5, "门市部", "新品"],
    ["SP0004", "洗衣液 2kg", "\\\\日用品\\洗涤", "2kg", "瓶", "6901234500048", 32.0, 35.0, "销售二部", ""],
    ["SP0005", "A4复印纸", "\\\\办公用品", "70g 500张", "包", "6901234500055", 21.0, 23.0, "销售二部", ""],
]

CLIENT_HEADERS = ["单位编码", "单位名称", "单位类型", "联系人", "单位电话", "手机", "传真", "邮编",
                  "单位地址", "期初金额", "开户银行", "银行帐号", "税号", "公司主页", "电子邮箱",
                  "法人", "备注信息"]
CLIENT_ROWS = [
    ["KH001", "华东商贸有限公司", "批发商", "王经理", "021-55501234", "13800000001", "021-55501235",
     "200000", "上海市黄浦区示例路1号", 1500.0, "工商银行上海分行", "6222000000000001",
     "91310000000000001X", "www.example.com", "wang@example.com", "王大明", ""],
    ["KH002", "城南便利店", "零售商", "李女士", "010-66602345", "13900000002", "",
     "100000", "北京市东城区示例街8号", 0.0, "", "", "", "", "", "李小红", "月结"],
    ["KH003", "远航贸易行", "代理商", "赵先生", "020-77703456", "13700000003", "020-77703457",
     "510000", "广州市天河区示例大道18号", 320.5, "建设银行广州分行", "6217000000000003",
     "91440000000000003Y", "", "zhao@example.com", "赵远航", ""],
]


def write(path, headers, rows, sheet):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet(sheet)
    bold = xlwt.easyxf("font: bold on")
    for c, h in enumerate(headers):
        ws.write(0, c, h, bold)
        ws.col(c).width = 256 * 14
    for r, row in enumerate(rows, start=1):
        for c, v in enumerate(row):
            ws.write(r, c, v)
    wb.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    write(out + "/sample1.xls", GOODS_HEADERS, GOODS_ROWS, "货品资料")
    write(out + "/sample2.xls", CLIENT_HEADERS, CLIENT_ROWS, "客户资料")


if __name__ == "__main__":
    main()
