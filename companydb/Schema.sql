-- The company database: every table, one section per schema version. A database is
-- brought up to date by applying the sections above its own version (PRAGMA
-- user_version), each in one transaction. Never change a section that has shipped;
-- add a new one at the end. Texts are UTF-8; codes are kept as the client writes them
-- (upper case, no padding). Columns are named the way the client's tables are: the
-- table's last two letters and a running number, in the order the queries read them.

-- version 1: master data, documents, messages and settings

-- Companies kept in this database.
CREATE TABLE ADMMC (
  MC001 TEXT NOT NULL PRIMARY KEY,  -- company code ("KVT01")
  MC002 TEXT NOT NULL,              -- company name
  MC003 TEXT NOT NULL DEFAULT ''    -- short name
);

-- System settings of a company: the key and value pairs the counter service hands
-- the client ("Sys001" date display type, "Sys002" date separator, "KVT002" caption
-- suffix, "SYS007" to "SYS010" goods classification names, "SYS011" closed year and
-- month, "SYS026" date types offered, "SYS181" web report).
CREATE TABLE ADMMS (
  MS001 TEXT NOT NULL REFERENCES ADMMC (MC001),  -- company code
  MS002 TEXT NOT NULL,                           -- setting key, as the client spells it
  MS003 TEXT NOT NULL DEFAULT '',                -- value
  MS004 TEXT NOT NULL DEFAULT '',                -- what the setting is for
  PRIMARY KEY (MS001, MS002)
);

-- Message table: the templates behind the message codes ("E;000038"); arguments are
-- substituted with Format, so a template holds "%s" where they go.
CREATE TABLE ADMMG (
  MG001 TEXT NOT NULL,  -- kind: C, D, E, I, Q, W, R
  MG002 TEXT NOT NULL,  -- six-digit number
  MG003 TEXT NOT NULL,  -- template, Simplified Chinese
  PRIMARY KEY (MG001, MG002)
);

-- Programs of the client.
CREATE TABLE ADMMB (
  MB001 TEXT NOT NULL PRIMARY KEY,  -- program identifier ("TAVO61")
  MB002 TEXT NOT NULL,              -- program name
  MB003 TEXT NOT NULL DEFAULT 'R',  -- kind: "R" report, "B" batch
  MB004 TEXT NOT NULL DEFAULT 'N',  -- "Y": the direct query is not allowed
  MB005 TEXT NOT NULL DEFAULT 'N',  -- "Y": runs are registered with the server
  MB006 TEXT NOT NULL DEFAULT '',   -- system code ("TAV")
  MB007 TEXT NOT NULL DEFAULT '',   -- server package ("TAVO61S")
  MB008 TEXT NOT NULL DEFAULT ''    -- English name
);

-- Common phrases a user picks into a text.
CREATE TABLE ADMMP (
  MP001 TEXT NOT NULL,     -- user code
  MP002 INTEGER NOT NULL,  -- order
  MP003 TEXT NOT NULL,     -- phrase
  PRIMARY KEY (MP001, MP002)
);

-- Users.
CREATE TABLE KVTMA (
  MA001 TEXT NOT NULL PRIMARY KEY,  -- user code
  MA002 TEXT NOT NULL,              -- name
  MA003 TEXT NOT NULL DEFAULT '',   -- mobile
  MA004 TEXT NOT NULL DEFAULT '',   -- e-mail
  MA005 TEXT NOT NULL DEFAULT ''    -- department code
);

-- Integration settings (portal switch and address), read by key.
CREATE TABLE KVTINTMA (
  MA001 TEXT NOT NULL PRIMARY KEY,  -- setting key ("StartupPortal", "Portal WS")
  MA002 TEXT NOT NULL DEFAULT '',   -- what the setting is for
  MA003 TEXT NOT NULL DEFAULT ''    -- value
);

-- Web-report and other sites of the company.
CREATE TABLE CMSMA (
  MA001 TEXT NOT NULL PRIMARY KEY,  -- site code
  MA002 TEXT NOT NULL,              -- address ("http://host:port")
  MA003 TEXT NOT NULL DEFAULT '',   -- description
  MA004 TEXT NOT NULL DEFAULT 'N'   -- "Y": the web-report site
);

-- Factories.
CREATE TABLE CMSMB (
  MB001 TEXT NOT NULL PRIMARY KEY,  -- factory code (at most 6 characters)
  MB002 TEXT NOT NULL,              -- name
  MB003 TEXT NOT NULL DEFAULT ''    -- address
);

-- Warehouses, each of one factory.
CREATE TABLE CMSMC (
  MC001 TEXT NOT NULL PRIMARY KEY,                 -- warehouse code (at most 10)
  MC002 TEXT NOT NULL,                             -- name
  MC003 TEXT NOT NULL REFERENCES CMSMB (MB001),   -- factory code
  MC004 TEXT NOT NULL DEFAULT 'N',                 -- "Y": the main warehouse of its factory
  MC005 TEXT NOT NULL DEFAULT '1'                  -- kind: "1" stock, "2" work in process, "3" rejects
);
CREATE INDEX CMSMC_Factory ON CMSMC (MC003, MC001);

-- Departments.
CREATE TABLE CMSME (
  ME001 TEXT NOT NULL PRIMARY KEY,  -- department code (at most 5)
  ME002 TEXT NOT NULL,              -- name
  ME003 TEXT NOT NULL DEFAULT ''    -- factory code, empty for all
);

-- Document types.
CREATE TABLE CMSMQ (
  MQ001 TEXT NOT NULL PRIMARY KEY,  -- document type (at most 4)
  MQ002 TEXT NOT NULL,              -- name
  MQ003 TEXT NOT NULL,              -- kind: "11" requisition, "12" transfer order
  MQ004 TEXT NOT NULL DEFAULT '1'   -- numbering: "1" per date
);

-- Which user may use which document type.
CREATE TABLE CMSMU (
  MU001 TEXT NOT NULL REFERENCES KVTMA (MA001),  -- user code
  MU002 TEXT NOT NULL REFERENCES CMSMQ (MQ001),  -- document type
  PRIMARY KEY (MU001, MU002)
);

-- Footer and sign-off texts.
CREATE TABLE CMSMS (
  MS001 TEXT NOT NULL,             -- kind: "1" footer, "2" sign-off
  MS002 TEXT NOT NULL,             -- number (at most 6)
  MS003 TEXT NOT NULL DEFAULT '',  -- description
  MS004 TEXT NOT NULL DEFAULT '',  -- line 1
  MS005 TEXT NOT NULL DEFAULT '',  -- line 2
  MS006 TEXT NOT NULL DEFAULT '',  -- line 3
  PRIMARY KEY (MS001, MS002)
);

-- Footer and sign-off defaults of a program.
CREATE TABLE CMSMT (
  MT001 TEXT NOT NULL PRIMARY KEY REFERENCES ADMMB (MB001),  -- program identifier
  MT002 TEXT NOT NULL DEFAULT '',   -- footer number
  MT003 TEXT NOT NULL DEFAULT 'Y',  -- "Y": the user may change the footer
  MT004 TEXT NOT NULL DEFAULT 'N',  -- "Y": footer on every page
  MT005 TEXT NOT NULL DEFAULT '',   -- footer line 1
  MT006 TEXT NOT NULL DEFAULT '',   -- footer line 2
  MT007 TEXT NOT NULL DEFAULT '',   -- footer line 3
  MT008 TEXT NOT NULL DEFAULT '',   -- sign-off number
  MT009 TEXT NOT NULL DEFAULT 'Y',  -- "Y": the user may change the sign-off
  MT010 TEXT NOT NULL DEFAULT 'N',  -- "Y": sign-off on every page
  MT011 TEXT NOT NULL DEFAULT '',   -- sign-off line 1
  MT012 TEXT NOT NULL DEFAULT '',   -- sign-off line 2
  MT013 TEXT NOT NULL DEFAULT ''    -- sign-off line 3
);

-- Items.
CREATE TABLE INVMB (
  MB001 TEXT NOT NULL PRIMARY KEY,  -- item code
  MB002 TEXT NOT NULL,              -- name
  MB003 TEXT NOT NULL DEFAULT '',   -- specification
  MB004 TEXT NOT NULL DEFAULT '',   -- unit
  MB005 TEXT NOT NULL DEFAULT '',   -- goods classification 1 (named by SYS007)
  MB006 TEXT NOT NULL DEFAULT ''    -- goods classification 2 (named by SYS008)
);

-- Stock of an item in a warehouse.
CREATE TABLE INVMC (
  MC001 TEXT NOT NULL REFERENCES INVMB (MB001),  -- item code
  MC002 TEXT NOT NULL REFERENCES CMSMC (MC001),  -- warehouse code
  MC003 REAL NOT NULL DEFAULT 0,                 -- quantity on hand
  MC004 REAL NOT NULL DEFAULT 0,                 -- safety stock
  PRIMARY KEY (MC001, MC002)
);
CREATE INDEX INVMC_Warehouse ON INVMC (MC002, MC001);

-- Material requisitions, head.
CREATE TABLE MOCTC (
  TC001 TEXT NOT NULL,                           -- requisition type (at most 4)
  TC002 TEXT NOT NULL,                           -- number (at most 11)
  TC003 TEXT NOT NULL,                           -- date, "yyyymmdd"
  TC004 TEXT NOT NULL REFERENCES CMSMB (MB001),  -- factory
  TC005 TEXT NOT NULL REFERENCES CMSMC (MC001),  -- warehouse the material is issued from
  TC006 TEXT NOT NULL DEFAULT '',                -- department
  TC007 TEXT NOT NULL DEFAULT 'N',               -- "Y": approved
  TC008 TEXT NOT NULL DEFAULT '',                -- remark
  PRIMARY KEY (TC001, TC002)
);
CREATE INDEX MOCTC_Date ON MOCTC (TC003);
CREATE INDEX MOCTC_Factory ON MOCTC (TC004, TC005);

-- Material requisitions, lines.
CREATE TABLE MOCTD (
  TD001 TEXT NOT NULL,                           -- requisition type
  TD002 TEXT NOT NULL,                           -- number
  TD003 INTEGER NOT NULL,                        -- line number
  TD004 TEXT NOT NULL REFERENCES INVMB (MB001),  -- item
  TD005 REAL NOT NULL DEFAULT 0,                 -- required quantity
  TD006 REAL NOT NULL DEFAULT 0,                 -- issued quantity
  PRIMARY KEY (TD001, TD002, TD003),
  FOREIGN KEY (TD001, TD002) REFERENCES MOCTC (TC001, TC002)
);
CREATE INDEX MOCTD_Item ON MOCTD (TD004);

-- Transfer orders, head; numbered per document type and date.
CREATE TABLE INVTA (
  TA001 TEXT NOT NULL REFERENCES CMSMQ (MQ001),  -- document type (kind "12")
  TA002 TEXT NOT NULL,                           -- number: date "yyyymmdd" and a running number
  TA003 TEXT NOT NULL,                           -- transfer date, "yyyymmdd"
  TA004 TEXT NOT NULL DEFAULT '',                -- department
  TA005 TEXT NOT NULL REFERENCES CMSMC (MC001),  -- source warehouse
  TA006 TEXT NOT NULL REFERENCES CMSMC (MC001),  -- target warehouse
  TA007 TEXT NOT NULL DEFAULT '',                -- factory
  TA008 TEXT NOT NULL DEFAULT 'N',               -- "Y": approved
  TA009 TEXT NOT NULL DEFAULT '',                -- created by (user code)
  TA010 TEXT NOT NULL DEFAULT '',                -- request number of the run that made it
  PRIMARY KEY (TA001, TA002)
);

-- Transfer orders, lines.
CREATE TABLE INVTB (
  TB001 TEXT NOT NULL,                           -- document type
  TB002 TEXT NOT NULL,                           -- number
  TB003 INTEGER NOT NULL,                        -- line number
  TB004 TEXT NOT NULL REFERENCES INVMB (MB001),  -- item
  TB005 REAL NOT NULL DEFAULT 0,                 -- quantity
  TB006 TEXT NOT NULL DEFAULT '',                -- source requisition type
  TB007 TEXT NOT NULL DEFAULT '',                -- source requisition number
  TB008 INTEGER,                                 -- source requisition line
  PRIMARY KEY (TB001, TB002, TB003),
  FOREIGN KEY (TB001, TB002) REFERENCES INVTA (TA001, TA002)
);


-- The messages the client's forms name. Kinds: C caution (OK, Cancel), D decision
-- (Yes, No, Cancel), E error, I information, Q question, W warning, R report texts
-- that other messages take as arguments.
INSERT INTO ADMMG (MG001, MG002, MG003) VALUES
  ('C', '000001', '%s' || char(13) || '是否继续？'),
  ('D', '000001', '资料已经修改，是否保存？%s'),
  ('E', '000001', '资料检查错误：%s'),
  ('E', '000005', '日期输入错误！%s%s'),
  ('E', '000006', '无法连接应用服务器，请检查服务器设置与网络连接！'),
  ('E', '000013', '作业提交失败：%s'),
  ('E', '000015', '找不到系统安装信息（HKEY_LOCAL_MACHINE\Software\KVT\Steward），请重新安装客户端！'),
  ('E', '000016', '没有设置应用服务器地址，请检查 StewardC.ini 的 [Server Information] ComputerName！'),
  ('E', '000030', '无法读取系统条件！%s'),
  ('E', '000032', '资料输入错误：%s'),
  ('E', '000036', '窗体与程序代号不符，无法开启！'),
  ('E', '000037', '必须输入的条件还没有输入，请输入！'),
  ('E', '000038', '主程序传入的参数不足，无法开启！'),
  ('E', '100007', '调拨单单别不存在、不是调拨单别或您没有此单别的权限！%s'),
  ('E', '100013', '调拨单日期不可早于系统关账年月！%s'),
  ('E', '100051', '%s不存在或不属于此工厂，请重新输入！'),
  ('E', '100082', '%s不可早于%s！'),
  ('I', '000003', '没有可以传送的资料！'),
  ('I', '000004', '作业已提交，请求编号：%s'),
  ('I', '000005', '请至少选择一种输出方式！%s'),
  ('I', '000008', '输入的代号不存在，请重新输入或按 [F2] 查询。'),
  ('I', '000009', '请按系统日期格式输入正确的日期，'),
  ('I', '000010', '或按 [F2] 用日期快手选择。'),
  ('I', '000011', '请检查系统选项（打印日期等）。'),
  ('Q', '000001', '确定要%s吗？'),
  ('R', '100235', '页脚编号'),
  ('R', '100236', '签核编号'),
  ('R', '200235', '条件方案的内容与本窗体不符，方案没有完整开启！'),
  ('W', '000002', '作业参数的个数不正确！%s'),
  ('W', '000003', '作业参数有空白的位置！%s'),
  ('W', '000004', '找不到对应的资料：%s'),
  ('W', '000014', '执行要求中的栏位在本窗体中不存在！');

-- version 2: the application server's condition schemes, user rights, jobs and runs
-- Condition schemes: a user's saved condition values of one program.
CREATE TABLE GENES (
  NCONDITION  TEXT NOT NULL,  -- scheme name (at most 20 bytes in the database code page)
  CREATOR     TEXT NOT NULL,  -- user code
  PROGRAMME   TEXT NOT NULL,  -- program identifier ("TAVO61")
  SCONDITION  TEXT NOT NULL DEFAULT '',  -- field list: "control.property;" entries
  VCONDITION  TEXT NOT NULL DEFAULT '',  -- one value text per field, each ending in CR LF
  CREATE_DATE TEXT NOT NULL DEFAULT '',  -- save date "yyyymmdd"
  PRIMARY KEY (CREATOR, PROGRAMME, NCONDITION)
);

-- What the application server answers for a user's rights on a program; a user without
-- a row of the program gets the row of program '*', else full rights and no data limit.
CREATE TABLE AppUserRight (
  UserId      TEXT NOT NULL,
  ProgramId   TEXT NOT NULL,  -- program identifier, or '*' for every program
  Rights      TEXT NOT NULL DEFAULT '',  -- comma-separated right fields; field 4 holds the lookup flags
  RightsText  TEXT NOT NULL DEFAULT '',  -- a free text handed to the client as it is
  LimitPrefix TEXT NOT NULL DEFAULT '',  -- the data limitation: its prefix …
  LimitValues TEXT NOT NULL DEFAULT '',  -- … and its values, separated by character 3
  PRIMARY KEY (UserId, ProgramId)
);

-- Jobs submitted to the application server (Request) and runs registered by the client
-- (Request1). Each row is committed before the request is answered.
CREATE TABLE AppJob (
  JobId        INTEGER PRIMARY KEY AUTOINCREMENT,  -- queue order
  RequestNo    TEXT NOT NULL UNIQUE,  -- "yyyymmdd" + six digits, increasing
  Source       TEXT NOT NULL CHECK (Source IN ('Request', 'Request1')),
  ProgramId    TEXT NOT NULL,
  ServerProgId TEXT NOT NULL DEFAULT '',  -- ProgID of the program's server library
  ProgramKind  TEXT NOT NULL DEFAULT '',  -- "R"; "r" for a periodic job
  UserId       TEXT NOT NULL DEFAULT '',
  CompanyId    TEXT NOT NULL DEFAULT '',
  DatabaseName TEXT NOT NULL DEFAULT '',
  ComputerName TEXT NOT NULL DEFAULT '',  -- the client computer of a registered run
  Mode         INTEGER NOT NULL DEFAULT 0,  -- 0 job queue, 1 at once, 2 at RunAt
  RunAt        TEXT NOT NULL,  -- next run "yyyy-mm-dd hh:nn:ss.zzz"
  Params       BLOB,  -- the whole parameter array, binary variant encoding
  State        TEXT NOT NULL CHECK (State IN ('queued', 'running', 'done', 'failed', 'cancelled')),
  Attempts     INTEGER NOT NULL DEFAULT 0,  -- runs started, interrupted ones included
  RunCount     INTEGER NOT NULL DEFAULT 0,  -- runs finished (periodic jobs count them)
  Message      TEXT NOT NULL DEFAULT '',  -- the last run's message or error text
  SubmittedAt  TEXT NOT NULL,
  StartedAt    TEXT NOT NULL DEFAULT '',
  FinishedAt   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX AppJobDue ON AppJob (State, RunAt);

-- Each run of a job: a periodic job has one row a run.
CREATE TABLE AppJobRun (
  JobId       INTEGER NOT NULL REFERENCES AppJob (JobId),
  RunNo       INTEGER NOT NULL,  -- 1, 2, … within the job
  ScheduledAt TEXT NOT NULL,
  StartedAt   TEXT NOT NULL,
  FinishedAt  TEXT NOT NULL DEFAULT '',
  State       TEXT NOT NULL CHECK (State IN ('running', 'done', 'failed')),
  Late        INTEGER NOT NULL DEFAULT 0,  -- 1: a run missed while the server was down, made up
  Conditions  BLOB,  -- the condition values the run worked with
  Message     TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (JobId, RunNo)
);

-- version 3: the report program's stored reports; transfer orders remember their run
-- The sub-number of the run that made a transfer order; with the request number (TA010)
-- it keeps a run from making its orders twice.
ALTER TABLE INVTA ADD COLUMN TA011 TEXT NOT NULL DEFAULT '';
CREATE UNIQUE INDEX INVTA_Run ON INVTA (TA010, TA011, TA005, TA006) WHERE TA010 <> '';

-- Reports a program's server library produced, by the name the clients build for them:
-- program, request number, sub-number and extension joined ("TAVO61" "20261211000001"
-- "202612110001" "A"). The files lie in the server's report folder.
CREATE TABLE AppReport (
  MainTable  TEXT NOT NULL PRIMARY KEY,
  ProgramId  TEXT NOT NULL,
  RequestNo  TEXT NOT NULL DEFAULT '',
  SubNo      TEXT NOT NULL DEFAULT '',
  ExtName    TEXT NOT NULL DEFAULT '',
  CompanyId  TEXT NOT NULL DEFAULT '',
  UserId     TEXT NOT NULL DEFAULT '',
  Title      TEXT NOT NULL DEFAULT '',
  PdfFile    TEXT NOT NULL DEFAULT '',  -- Windows path, empty when no report file was asked for
  HtmlFile   TEXT NOT NULL DEFAULT '',  -- Windows path, empty when no HTML was asked for
  Pages      INTEGER NOT NULL DEFAULT 0,
  RowCount   INTEGER NOT NULL DEFAULT 0,
  Message    TEXT NOT NULL DEFAULT '',
  CreatedAt  TEXT NOT NULL  -- "yyyy-mm-dd hh:nn:ss"
);
CREATE INDEX AppReportRun ON AppReport (RequestNo, SubNo);
