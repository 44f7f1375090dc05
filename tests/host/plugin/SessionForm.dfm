inherited frmSessionTest: TfrmSessionTest
  Caption = '会话测试'
  OnKeyDown = FormKeyDown
  object lblWarehouse: TLabel
    Left = 8
    Top = 12
    Width = 48
    Height = 13
    Caption = '仓库'
  end
  object ed01: TKvBtnDBEdit
    Left = 60
    Top = 8
    Width = 80
    Height = 21
    TabOrder = 0
    OnExit = ed01Exit
  end
  object lblName01: TLabel
    Left = 170
    Top = 12
    Width = 120
    Height = 13
    Caption = ''
  end
  object sp01: TSelectPanel
    Left = 8
    Top = 40
    Width = 353
    Height = 105
    TabOrder = 1
    Caption = '部门'
    Style = sp_Discrete
    ColumnCaptions.Strings = (
      '部门代号'
      '部门名称')
  end
  object lblDate: TLabel
    Left = 8
    Top = 164
    Width = 48
    Height = 13
    Caption = '调拨日期'
  end
  object edDate: TEdit
    Left = 60
    Top = 160
    Width = 90
    Height = 21
    TabOrder = 2
  end
  object chkAll: TCheckBox
    Left = 170
    Top = 162
    Width = 80
    Height = 17
    Caption = '含已结案'
    TabOrder = 4
  end
  object rbDetail: TRadioButton
    Left = 8
    Top = 190
    Width = 60
    Height = 17
    Caption = '明细'
    Checked = True
    TabOrder = 5
  end
  object rbSummary: TRadioButton
    Left = 70
    Top = 190
    Width = 60
    Height = 17
    Caption = '汇总'
    TabOrder = 6
  end
  object cbOrder: TComboBox
    Left = 140
    Top = 188
    Width = 100
    Height = 21
    Style = csDropDownList
    Items.Strings = (
      '依料号'
      '依仓库'
      '依日期')
    TabOrder = 7
  end
  object btnRights: TButton
    Left = 8
    Top = 216
    Width = 75
    Height = 25
    Caption = '权限'
    TabOrder = 8
    OnClick = btnRightsClick
  end
  object lblRights: TLabel
    Left = 90
    Top = 222
    Width = 180
    Height = 13
    Caption = ''
  end
  object btnDone: TButton
    Left = 280
    Top = 200
    Width = 75
    Height = 25
    Caption = '完成'
    ModalResult = 1
    TabOrder = 3
  end
end
