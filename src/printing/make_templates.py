#!/usr/bin/env python3
"""Writes the report templates of Qr/ (our XML, see ReportTemplate.h).

The templates are data the operator changes with the designer; this script is how their first
layouts were made, kept so a layout can be made again consistently. Usage:
    python3 src/printing/make_templates.py Qr
"""
import os
import sys
from xml.sax.saxutils import escape, quoteattr

QTY = '0.##'
PRICE = '￥,0.00##'
MONEY = '￥,0.00'
SONG = '宋体'
HEI = '黑体'


def num(v):
    s = '%.2f' % v
    s = s.rstrip('0').rstrip('.') if '.' in s else s
    return '0' if s == '-0' else s


class Obj:
    def __init__(self, kind, name, x, y, w, h, text='', font=SONG, size=9, bold=False, align='left',
                 valign='middle', frame='', fmt='', fill='', line_width=None, wrap=False):
        self.__dict__.update(locals())
        del self.__dict__['self']

    def xml(self):
        a = [('name', self.name), ('x', num(self.x)), ('y', num(self.y)), ('width', num(self.w)),
             ('height', num(self.h))]
        if self.kind == 'text':
            a += [('font', self.font), ('size', num(self.size))]
            if self.bold:
                a.append(('bold', 'true'))
            a += [('align', self.align), ('valign', self.valign)]
            if self.wrap:
                a.append(('wrap', 'true'))
            if self.frame:
                a.append(('frame', self.frame))
            if self.fmt:
                a.append(('format', self.fmt))
        if self.fill:
            a.append(('fill', self.fill))
        if self.line_width is not None:
            a.append(('lineWidth', num(self.line_width)))
        attrs = ' '.join('%s=%s' % (k, quoteattr(v)) for k, v in a)
        if self.kind == 'text' and self.text:
            return '<text %s>%s</text>' % (attrs, escape(self.text))
        return '<%s %s/>' % (self.kind, attrs)


class Band:
    def __init__(self, type_, height, dataset=0, repeat=False, condition=''):
        self.type, self.height, self.dataset, self.repeat, self.condition = type_, height, dataset, repeat, condition
        self.objects = []

    def xml(self):
        a = 'type="%s" height="%s"' % (self.type, num(self.height))
        if self.dataset:
            a += ' dataset="%d"' % self.dataset
        if self.condition:
            a += ' condition=%s' % quoteattr(self.condition)
        if self.repeat:
            a += ' repeat="true"'
        inner = ''.join('\n    ' + o.xml() for o in self.objects)
        return '  <band %s>%s\n  </band>' % (a, inner)


ORDER = ['ReportTitle', 'PageHeader', 'MasterHeader', 'GroupHeader', 'MasterData', 'DetailHeader', 'DetailData',
         'DetailFooter', 'GroupFooter', 'MasterFooter', 'ReportSummary', 'PageFooter']


class Template:
    def __init__(self, title, paper=(210, 297), landscape=False, margins=(10, 10, 10, 10), paper_name='A4',
                 ds1='QryTable', ds2='QryDetail'):
        self.title, self.paper, self.landscape, self.margins, self.paper_name = title, paper, landscape, margins, paper_name
        self.ds = (ds1, ds2)
        self.bands = []
        self.counter = 100

    def width(self):
        w = self.paper[1] if self.landscape else self.paper[0]
        return w - self.margins[0] - self.margins[2]

    def band(self, *args, **kw):
        b = Band(*args, **kw)
        self.bands.append(b)
        return b

    def name(self):
        self.counter += 1
        return 'Memo%d' % self.counter

    def text(self, band, x, y, w, h, text='', name=None, **kw):
        o = Obj('text', name or self.name(), x, y, w, h, text, **kw)
        band.objects.append(o)
        return o

    def line(self, band, x, y, w, h=0, width=0.3, name=None):
        self.counter += 1
        o = Obj('line', name or 'Line%d' % self.counter, x, y, w, h, line_width=width)
        band.objects.append(o)
        return o

    def xml(self):
        self.bands.sort(key=lambda b: ORDER.index(b.type))
        l, t, r, b = self.margins
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n<report version="1" title=%s>\n'
                '  <page paper="%s" orientation="%s" width="%s" height="%s" left="%s" top="%s" right="%s" bottom="%s"/>\n'
                '  <dataset slot="1" name="%s"/>\n  <dataset slot="2" name="%s"/>\n') % (
            quoteattr(self.title), self.paper_name, 'landscape' if self.landscape else 'portrait',
            num(self.paper[0]), num(self.paper[1]), num(l), num(t), num(r), num(b), self.ds[0], self.ds[1])
        return head + '\n'.join(b.xml() for b in self.bands) + '\n</report>\n'


def field(ds, f):
    return '[%s."%s"]' % (ds, f)


# ------------------------------------------------------------------------------------------------
# Lists and statistics: company, title, period, a table, sums, page numbers.

class Col:
    def __init__(self, caption, width, expr, align='left', fmt='', total=None):
        # total: None, 'sum' or a text for the closing row
        self.caption, self.width, self.expr, self.align, self.fmt, self.total = caption, width, expr, align, fmt, total


def f(name, caption, width, kind='', total=None):
    """A column of a field of QryTable; kind: '' text, 'qty', 'price', 'money', 'date'."""
    fmt = {'qty': QTY, 'price': PRICE, 'money': MONEY}.get(kind, '')
    align = 'right' if kind in ('qty', 'price', 'money') else ('center' if kind == 'date' else 'left')
    if total is None and kind in ('qty', 'money'):
        total = 'sum'
    return Col(caption, width, field('QryTable', name), align, fmt, total)


def list_report(title, period_name, columns, landscape=False, caption_name=None, extra_names=(), groups=None,
                group_title=None, group_sums=False, total_caption='合    计'):
    t = Template(title, landscape=landscape)
    w = t.width()
    total = sum(c.width for c in columns)
    assert abs(total - w) < 0.01, '%s: columns %.1f wide, page %.1f' % (title, total, w)
    rt = t.band('ReportTitle', 27)
    t.text(rt, 0, 0, w, 7, '', name='Memo34', size=12, bold=True, align='center')
    cap = t.text(rt, 0, 7, w, 10, title, name=caption_name, font=HEI, size=16, bold=True, align='center')
    t.line(rt, w / 2 - 45, 17.5, 90, width=0.5)
    y = 20
    t.text(rt, 0, y, w * 0.6, 5, '', name=period_name, size=9)
    t.text(rt, w * 0.6, y, w * 0.4, 5, '打印日期：[DATE]', size=9, align='right')
    for n in extra_names:
        y += 5
        t.text(rt, 0, y, w, 5, '', name=n, size=9)
    rt.height = y + 7

    mh = t.band('MasterHeader', 7, repeat=True)
    md = t.band('MasterData', 6, dataset=1)
    x = 0
    for c in columns:
        t.text(mh, x, 0, c.width, 7, c.caption, size=9, bold=True, align='center', frame='all', fill='#e8e8e8')
        if isinstance(c.expr, tuple):  # (name, default text): an object the window fills
            t.text(md, x, 0, c.width, 6, c.expr[1], name=c.expr[0], size=9, align=c.align, frame='all', fmt=c.fmt)
        else:
            t.text(md, x, 0, c.width, 6, c.expr, size=9, align=c.align, frame='all', fmt=c.fmt)
        x += c.width

    def totals(band, caption):
        x = 0
        placed = False
        span = 0
        # The caption spans the columns before the first sum.
        for c in columns:
            if c.total == 'sum':
                break
            span += c.width
        for c in columns:
            if c.total == 'sum':
                expr = c.expr if not isinstance(c.expr, tuple) else '[%s]' % c.expr[1]
                t.text(band, x, 0, c.width, 6, '[SUM(%s)]' % expr, size=9, bold=True, align=c.align, frame='all',
                       fmt=c.fmt)
            elif x >= span:
                t.text(band, x, 0, c.width, 6, '', size=9, frame='all')
            elif not placed:
                t.text(band, 0, 0, span, 6, caption, size=9, bold=True, align='center', frame='all')
                placed = True
            x += c.width

    if groups:
        gh = t.band('GroupHeader', 7, condition=groups)
        t.text(gh, 0, 1, w, 6, group_title, size=9, bold=True)
        if group_sums:
            gf = t.band('GroupFooter', 6)
            totals(gf, '小    计')
    if any(c.total == 'sum' for c in columns):
        totals(t.band('MasterFooter', 6), total_caption)

    pf = t.band('PageFooter', 9)
    t.line(pf, 0, 1.5, w, width=0.2)
    t.text(pf, w / 2, 2.5, w / 2, 5, '第[PAGE#]页 共[TOTALPAGES]页', size=8, align='right')
    return t


CHECK = '[IIF(QryTable."F_checkFlag" = 1, \'√\', \'\')]'


def kind_text(pairs):
    expr = "''"
    for value, text in reversed(pairs):
        expr = "IIF(QryTable.\"F_flag\" = %s, '%s', %s)" % (value, text, expr)
    return '[%s]' % expr


def ledger_columns(who):
    itype = ('[IIF(QryTable."F_itype" = -100, \'期初结存\', IIF(QryTable."F_itype" = -2, \'销售出库\', '
             'IIF(QryTable."F_itype" = 2, \'销售退货\', IIF(QryTable."F_itype" = 100, \'期末结存\', \'\'))))]')
    movement = 'QryTable."F_itype" = -2 or QryTable."F_itype" = 2'
    return [
        Col('业务类型', 24, itype, 'center'),
        f('F_makeDate', '制单日期', 22, 'date'),
        f('F_code', '单据编号', 32),
        f('F_client', who, 40),
        Col('数量', 22, '[IIF(QryTable."F_itype" = 101, \'\', QryTable."F_amount")]', 'right', QTY),
        Col('单价', 24, '[IIF(%s, QryTable."F_price", \'\')]' % movement, 'right', PRICE),
        Col('金额', 26, '[IIF(%s, QryTable."F_totalPrice", \'\')]' % movement, 'right', MONEY),
    ]


def statistics():
    goods = [f('F_GoodCode', '货品编码', 24), f('F_GoodName', '货品名称', 48), f('F_Type', '类型', 22),
             f('F_Spec', '规格', 24), f('F_Unit', '单位', 12), f('F_Amount', '数量', 18, 'qty'),
             f('F_Price', '平均单价', 18, 'price', total=''), f('F_TotalPrice', '金额', 24, 'money')]
    per_party = goods
    r = {}
    r['frXiaoshouOutTotal'] = list_report('销售出货汇总', 'Memo28', goods, caption_name='MemCaption')
    r['frXiaoshouOutTotal1'] = list_report(
        '客户购货汇总', 'Memo28',
        [Col('序号', 16, '[LINE#]', 'center'), Col('购货客户', 110, ('Memo4', '[QryTable."F_client"]')),
         f('F_TotalPrice', '金额', 64, 'money')], caption_name='MemCaption')
    # The window names the grouping column: Memo8 is its title.
    t = r['frXiaoshouOutTotal1']
    for b in t.bands:
        if b.type == 'MasterHeader':
            b.objects[1].name = 'Memo8'
    r['frXiaoshouOutDetail'] = list_report('销售出库明细', 'Memo28', [
        f('F_client', '客户', 34), f('F_makeDate', '制单日期', 19, 'date'), f('F_oldcode', '原始单号', 18),
        f('F_Code', '单据编号', 26), f('F_GoodCode', '货品编号', 22), f('F_GoodName', '货品名称', 38),
        f('F_Type', '类型', 18), f('F_Spec', '规格', 20), f('F_Unit', '单位', 10), f('F_Amount', '数量', 16, 'qty'),
        f('F_Price', '单价', 18, 'price'), f('F_TotalPrice', '金额', 20, 'money'), f('F_Mem', '备注', 18)],
        landscape=True)
    r['frSuppletotalTj'] = list_report('客户购货汇总统计', 'Memo28', per_party, groups='[QryTable."F_client"]',
                                       group_title='客户：[QryTable."F_client"]', group_sums=True)
    r['frEmptotalTj'] = list_report('销售人员销售汇总统计', 'Memo28', per_party, groups='[QryTable."F_client"]',
                                    group_title='经手人：[QryTable."F_client"]', group_sums=True)
    goods_title = '货品：[QryTable."F_goodcode"]  [QryTable."F_name"]  [QryTable."F_spec"]  [QryTable."F_unit"]'
    r['frSuppleDetailTj'] = list_report('客户购货明细统计', 'Memo28', ledger_columns('客户'),
                                        groups='[QryTable."F_goodcode"]', group_title=goods_title)
    r['frEmpDetailTj'] = list_report('销售人员销售明细统计', 'Memo28', ledger_columns('经手人'),
                                     groups='[QryTable."F_goodcode"]', group_title=goods_title)
    r['frSkSuppletotal'] = list_report('应收帐款本期发生汇总', 'Memo28', [
        f('f_Unit', '销售客户', 62), f('F_Begin', '期初应收款', 32, 'money'), f('F_Enter', '本期应收', 32, 'money'),
        f('F_Out', '本期收回', 32, 'money'), f('F_End', '期末应收款', 32, 'money')])
    r['frSkSuppleDetail'] = list_report('销售收款发生明细', 'Memo28', [
        f('F_makedate', '制单日期', 26, 'date'), f('F_goodcode', '单据编号', 40),
        f('F_beginPrice', '期初欠款', 31, 'money', total=''), f('F_enterPrice', '本期借方', 31, 'money'),
        f('F_outPrice', '本期贷方', 31, 'money'), f('F_endPrice', '期末结存', 31, 'money', total='')],
        extra_names=['Memo5'])
    r['frDeptOutDdList'] = list_report('销售订单查询', 'Memo7', [
        Col('审核', 10, CHECK, 'center'), f('F_OldCode', '原始单号', 22), f('F_Code', '单据号', 28),
        f('F_MakeDate', '订货日期', 20, 'date'), f('F_client', '往来单位', 40), f('F_depot', '仓库', 18),
        f('F_date', '制单日期', 20, 'date'), f('F_totalPrice', '总金额', 18, 'money'),
        Col('单据类型', 14, kind_text([(-1, '销售订单')]), 'center')])
    r['frDeptOutList'] = list_report('销售出库查询', 'MemoDate', [
        Col('审核', 10, CHECK, 'center'), f('F_OLDcode', '原始单号', 22), f('F_code', '单据号', 28),
        f('F_makeDate', '发生日期', 20, 'date'), f('F_Client', '往来单位', 44), f('F_depot', '仓库', 20),
        f('F_date', '制单日期', 20, 'date'), f('F_totalprice', '总金额', 26, 'money'),
        Col('单据类型', 18, kind_text([(-2, '销售出货'), (2, '销售退货')]), 'center'),
        f('F_KPdate', '开票日期', 20, 'date'), f('F_KPtype', '开票类型', 18),
        Col('开票否', 12, '[IIF(QryTable."F_KPflag" = 1, \'√\', \'\')]', 'center'), f('F_KPcode', '票据号码', 19)],
        landscape=True)
    r['frDeptSKList'] = list_report('销售收款查询', 'Memo10', [
        Col('审核', 10, CHECK, 'center'), f('F_code', '单据号', 30), f('F_makeDate', '制单日期', 22, 'date'),
        f('F_client', '往来单位', 42), f('F_account', '收款帐户', 26), f('F_date', '审核日期', 22, 'date'),
        f('F_totalprice', '总金额', 24, 'money'), Col('单据类型', 14, kind_text([(1, '销售收款')]), 'center')])
    r['frXiaoshouDdtotal'] = list_report('销售订货执行情况汇总', 'Memo28', [
        f('F_client', '客户', 40), f('F_OLDcode', '计划单号', 30), f('F_code', '货品编码', 24),
        f('F_name', '货品名称', 50), f('F_type', '类型', 22), f('F_spec', '规格', 24), f('F_unit', '单位', 12),
        f('F_yinWG', '订单数量', 19, 'qty', total=''), f('F_yiWg', '已发数量', 19, 'qty', total=''),
        f('F_yiTH', '退货数量', 19, 'qty', total=''), f('F_weiWg', '待发数量', 18, 'qty', total='')], landscape=True)
    r['frXiaoshouDdDetail'] = list_report('销售订单执行明细', 'Memo28', [
        f('F_makedate', '制单日期', 20, 'date'), f('F_JHdate', '交货日期', 20, 'date'),
        f('F_oldcode', '计划单号', 28), f('F_client', '客户', 34), f('F_code', '货品编码', 22),
        f('F_name', '货品名称', 42), f('F_spec', '规格', 20), f('F_unit', '单位', 11),
        f('F_yinWG', '订单数量', 20, 'qty', total=''), f('F_yiWg', '已发数量', 20, 'qty', total=''),
        f('F_yiTh', '退货数量', 20, 'qty', total=''), f('F_weiWg', '待发数量', 20, 'qty', total='')], landscape=True)
    r['frKPxiaoshouTotalTJ'] = list_report('销售开票汇总统计', 'Memo28', [
        f('F_depot', '客户', 40), f('F_spec', '经手人', 20), f('F_enter', '销售数量', 20, 'qty'),
        f('F_enterPrice', '销售金额', 25, 'money'), f('F_out', '开票数量', 20, 'qty'),
        f('F_outPrice', '开票金额', 25, 'money'), f('F_end', '未开票数量', 20, 'qty'),
        f('F_endPrice', '未开票金额', 20, 'money')])
    r['frKPxiaoshouDetailTJ'] = list_report('销售开票明细统计', 'Memo19', [
        f('F_client', '客户', 30), f('F_Code', '销售单号', 28),
        Col('单据类型', 16, '[IIF(QryTable."m_flag" = -2, \'销售出库\', IIF(QryTable."m_flag" = 2, \'销售退货\', \'\'))]', 'center'),
        f('F_makeDate', '开单日期', 19, 'date'), f('F_empName', '业务员', 14), f('F_KPdate', '开票日期', 19, 'date'),
        f('F_KPtype', '票据类型', 16), f('F_KPcode', '票据号码', 20), f('F_GoodCode', '货品编号', 20),
        f('F_GoodName', '货品名称', 32), f('F_Spec', '规格', 14), f('F_Amount', '数量', 15, 'qty'),
        f('F_Price', '单价', 16, 'price'), f('F_totalPrice', '金额', 18, 'money')], landscape=True)
    r['frXiaoshouPriceFx'] = list_report('月旬日货品销售分析', 'Memo28', [
        f('F_MakeDate', '制单日期', 70, 'date'), f('F_amount', '销售数量', 60, 'qty'), f('F_Sale', '销售额', 60, 'money')])
    r['frXiaoshouGoodFx'] = list_report('时间段货品销售分析', 'Memo28', goods)
    r['frCltMan'] = list_report('客户资料列表', 'Memo28', [
        f('F_Code', '单位编码', 22), f('F_Name', '单位名称', 50), f('F_Type', '类型', 18), f('F_LinkMan', '联系人', 18),
        f('F_Phone', '电话', 28), f('F_HandPhone', '手机', 26), f('F_Fax', '传真', 26), f('F_Address', '地址', 61),
        f('F_BegPrice', '期初欠款', 28, 'money')], landscape=True)
    # The client list has no period: its second line shows the number of clients instead.
    for b in r['frCltMan'].bands:
        if b.type == 'ReportTitle':
            b.objects[3].name = r['frCltMan'].name()
            b.objects[3].text = '客户数：[COUNT()]'
    return r


# ------------------------------------------------------------------------------------------------
# Documents: title, company block, client block, lines, totals with the amount in words, signatures.

def document(title, kind, paper, margins, lines, header_rows, words=True, client_block=True, footer_names=None):
    """kind: 'goods' (sales out, returns, orders) or 'cash' (receipts)."""
    paper_name = 'A4' if paper == (210, 297) else 'Custom'
    t = Template(title, paper=paper, margins=margins, paper_name=paper_name, ds1='QryMain', ds2='QryDetail')
    w = t.width()
    big = paper == (210, 297)
    fs = 10 if big else 9

    ph = t.band('PageHeader', 0)
    t.text(ph, 0, 0, w, 7, '', name='Memo34', size=14 if big else 13, bold=True, align='center')
    t.text(ph, w / 2 - 40, 7, 80, 9, ' '.join(title), font=HEI, size=17 if big else 16, bold=True, align='center')
    t.line(ph, w / 2 - 32, 16.3, 64, width=0.4)
    t.line(ph, w / 2 - 32, 17.1, 64, width=0.4)
    # Company telephone and fax beside the title.
    t.text(ph, w - 58, 7, 12, 4.5, '电话：', size=8, align='right')
    t.text(ph, w - 46, 7, 46, 4.5, '', name='BSphone', size=8)
    t.text(ph, w - 58, 11.5, 12, 4.5, '传真：', size=8, align='right')
    t.text(ph, w - 46, 11.5, 46, 4.5, '', name='BSfax', size=8)
    y = 19
    row_h = 5.5 if big else 5
    for row in header_rows:
        x = 0
        for label, value, width, name in row:
            lw = 4.2 * len(label) * fs / 10 + 1
            t.text(ph, x, y, lw, row_h, label, size=fs)
            t.text(ph, x + lw, y, width - lw, row_h, value, name=name, size=fs)
            x += width
        y += row_h
    ph.height = y + 1.5

    mh = t.band('MasterHeader', 7, repeat=True)
    md = t.band('MasterData', 6.5 if big else 6, dataset=2)
    x = 0
    for c in lines:
        t.text(mh, x, 0, c.width, 7, c.caption, size=fs, bold=True, align='center', frame='all', fill='#eeeeee')
        t.text(md, x, 0, c.width, md.height, c.expr, size=fs, align=c.align, frame='all', fmt=c.fmt)
        x += c.width
    total = sum(c.width for c in lines)
    assert abs(total - w) < 0.01, '%s: lines %.1f wide, page %.1f' % (title, total, w)

    rs = t.band('ReportSummary', 0)
    x = 0
    span = 0
    for c in lines:
        if c.total == 'sum':
            break
        span += c.width
    t.text(rs, 0, 0, span, 6.5, '合        计', size=fs, bold=True, align='center', frame='all')
    x = span
    for c in lines[[i for i, c in enumerate(lines) if c.total == 'sum'][0]:]:
        text = '[SUM(%s)]' % c.expr if c.total == 'sum' else ''
        t.text(rs, x, 0, c.width, 6.5, text, size=fs, bold=True, align=c.align, frame='all', fmt=c.fmt)
        x += c.width
    y = 6.5
    if words:
        money = [c for c in lines if c.total == 'sum' and c.fmt == MONEY][-1]
        t.text(rs, 0, y, 34, 7, '合计金额（大写）', size=fs, bold=True, align='center', frame='all')
        t.text(rs, 34, y, w - 34 - 50, 7, '', name='Memo37', size=fs + 1, bold=True, frame='top bottom')
        t.text(rs, w - 50, y, 50, 7, '[SUM(%s)]' % money.expr, size=fs + 1, bold=True, align='right',
               frame='all', fmt='￥,0.00')
        y += 7
    t.text(rs, 0, y, w, 6, '备注：[QryMain."F_Mem"]', size=fs, frame='left right bottom', wrap=True)
    y += 6
    rs.height = y + 1

    pf = t.band('PageFooter', 12)
    names = footer_names or [('制单人：', '[QryMain."F_Maker"]'), ('审核人：', '[QryMain."F_Auditer"]'),
                             ('经手人：', '[QryMain."F_EmpName"]'), ('客户签收：', '')]
    cell = w / len(names)
    for i, (label, value) in enumerate(names):
        t.text(pf, i * cell, 1, cell, 5.5, label + value, size=fs)
        if not value:
            t.line(pf, i * cell + 4.2 * len(label) * fs / 10 + 1, 6, cell - 4.2 * len(label) * fs / 10 - 6, width=0.2)
    t.text(pf, 0, 6.5, w, 5, '第[PAGE#]页 共[TOTALPAGES]页', size=8, align='right')
    if not big:  # the copies of the continuous form
        t.text(pf, 0, 6.5, w * 0.7, 5, '白联：存根  红联：客户  黄联：财务', size=7.5)
    return t


def goods_lines(w, prices=True, plan=True):
    """The lines table of a goods document, widths scaled to w."""
    cols = [Col('序号', 10, '[LINE#]', 'center'),
            Col('货品编号', 24, field('QryDetail', 'F_GoodCode')),
            Col('货品名称', 46, field('QryDetail', 'F_GoodName')),
            Col('规格', 26, field('QryDetail', 'F_Spec')),
            Col('单位', 12, field('QryDetail', 'F_Unit'), 'center'),
            Col('数量', 20, field('QryDetail', 'F_Amount'), 'right', QTY, 'sum')]
    if prices:
        cols += [Col('单价', 22, field('QryDetail', 'F_Price'), 'right', '0.00##'),
                 Col('折扣', 12, field('QryDetail', 'F_Rate'), 'right', QTY),
                 Col('金额', 28, field('QryDetail', 'F_TotalPrice'), 'right', MONEY, 'sum')]
    if plan:
        cols.append(Col('计划单号', 30, field('QryDetail', 'F_JHcode')))
    cols.append(Col('备注', 20, field('QryDetail', 'F_Mem')))
    total = sum(c.width for c in cols)
    for c in cols:
        c.width = round(c.width * w / total, 2)
    cols[2].width = round(cols[2].width + w - sum(c.width for c in cols), 2)  # rounding goes to the name
    return cols


def documents():
    r = {}
    form = (241, 140)  # the continuous form of the printers at the counter
    form_margins = (8, 6, 8, 5)
    a4 = (210, 297)
    a4_margins = (12, 10, 12, 10)

    def client_rows(date_label, depot_label, extra):
        return [
            [('客户：', '[QryMain."F_Client"]', 0.5, None), ('单据编号：', '[QryMain."F_Code"]', 0.25, None),
             (date_label, '[QryMain."F_MakeDate"]', 0.25, None)],
            [('联系人：', '', 0.25, 'KHlinker'), ('电话：', '', 0.25, 'KHphone'), ('手机：', '', 0.25, 'KHhandPhone'),
             ('传真：', '', 0.25, 'KHfax')],
            [('地址：', '', 0.5, 'KHaddress')] + extra(depot_label),
        ]

    def scaled(rows, w):
        return [[(l, v, round(f * w, 2), n) for (l, v, f, n) in row] for row in rows]

    def out_extra(depot_label):
        return [(depot_label, '[QryMain."F_Depot"]', 0.25, None), ('原始单号：', '[QryMain."F_OldCode"]', 0.25, None)]

    for base, title, depot in (('frXiaoshouOutDept', '销售出库单', '销售部门：'), ('frXiaoshouInDept', '销售退货单', '退货部门：')):
        for suffix, paper, margins, prices in (('', form, form_margins, True), ('1', a4, a4_margins, True),
                                               ('2', form, form_margins, False)):
            w = paper[0] - margins[0] - margins[2]
            r[base + suffix] = document(title, 'goods', paper, margins, goods_lines(w, prices),
                                        scaled(client_rows('开单日期：', depot, out_extra), w), words=prices)
    w = a4[0] - a4_margins[0] - a4_margins[2]

    def order_extra(_):
        return [('交货日期：', '[QryMain."F_JHdate"]', 0.25, None), ('业务员：', '[QryMain."F_EmpName"]', 0.25, None)]

    r['frXiaoshouOutddDept'] = document('销售订单', 'goods', a4, a4_margins, goods_lines(w, True, plan=False),
                                        scaled(client_rows('订货日期：', '', order_extra), w),
                                        footer_names=[('制单人：', '[QryMain."F_Maker"]'),
                                                      ('审核人：', '[QryMain."F_Auditer"]'),
                                                      ('业务员：', '[QryMain."F_EmpName"]'), ('客户确认：', '')])
    w = form[0] - form_margins[0] - form_margins[2]
    cash_lines = [Col('序号', 14, '[LINE#]', 'center'), Col('销售单编号', 60, field('QryDetail', 'F_CGDCode')),
                  Col('本次收款金额', 50, field('QryDetail', 'F_TotalPrice'), 'right', MONEY, 'sum'),
                  Col('备注', w - 124, field('QryDetail', 'F_Mem'))]
    cash_rows = [
        [('客户：', '[QryMain."F_Client"]', 0.5, None), ('单据编号：', '[QryMain."F_Code"]', 0.25, None),
         ('收款日期：', '[QryMain."F_MakeDate"]', 0.25, None)],
        [('收款帐户：', '[QryMain."F_Account"]', 0.25, None), ('支付方式：', '[QryMain."F_PayMode"]', 0.25, None),
         ('原始单号：', '[QryMain."F_OldCode"]', 0.5, None)],
    ]
    r['frXiaoshouSkDept'] = document('销售收款单', 'cash', form, form_margins, cash_lines, scaled(cash_rows, w),
                                     footer_names=[('制单人：', '[QryMain."F_Maker"]'),
                                                   ('审核人：', '[QryMain."F_Auditer"]'), ('收款人：', ''),
                                                   ('交款人：', '')])
    # The receipt has no client objects and no company telephone: its window fills Memo34 and Memo37 only.
    sk = r['frXiaoshouSkDept']
    for b in sk.bands:
        b.objects = [o for o in b.objects if o.name not in ('BSphone', 'BSfax')
                     and not (o.kind == 'text' and o.text in ('电话：', '传真：') and o.size == 8)]
    return r


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'Qr'
    os.makedirs(out, exist_ok=True)
    reports = {}
    reports.update(statistics())
    reports.update(documents())
    for name, t in sorted(reports.items()):
        with open(os.path.join(out, name + '.frf'), 'w', encoding='utf-8') as fh:
            fh.write(t.xml())
    print('%d templates written to %s' % (len(reports), out))


if __name__ == '__main__':
    main()
