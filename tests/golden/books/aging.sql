-- The aging book, aged on 01/07/93: a bill on each column boundary, one paid in full
-- after the aging date, one paid in part on it, a credit bill, one dated after the aging
-- date, one paid before it, and one of customer 7, who is not on file. Every bill is
-- printed; the receipts are on their bills from sequence 0.
INSERT OR REPLACE INTO COMPANY VALUES ('TK_SC', 'Harbor Light Services', '200 Harbor Way', 'Springfield', 'IL',
    '62701', '', '', '', '', 400, 0, '');

INSERT INTO TK_SCCUS VALUES ('   1', 'Westbrook Marina', '12 Pier Rd', 'Westbrook', 'ME', '04092', '', 0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   2', 'acme Dental Group', '17 Commercial St', 'Portland', 'ME', '04101', '', 0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   3', 'Baxter Farms', '480 Route 1', 'Scarborough', 'ME', '04074', '', 0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   5', 'Casco Bay Realty Trust', '3 Fore St', 'Portland', 'ME', '04101', '', 0.0, '', 0.0, 0.0);

-- bill, customer, ship name and address, tax rate, P.O., date, printed, amount, tax, balance
INSERT INTO TK_SCBHD VALUES ('  101', '   1', 'Westbrook Marina', '', '', '', '', 0.0, '', day('01/07/1993'), 1, 100.0, 0.0, 100.0);       -- 0 days
INSERT INTO TK_SCBHD VALUES ('  102', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/09/1992'), 1, 229.5, 0.0, 229.5);      -- 29
INSERT INTO TK_SCBHD VALUES ('  103', '   1', 'Westbrook Marina', '', '', '', '', 0.0, '', day('12/08/1992'), 1, 130.0, 0.0, 130.0);       -- 30
INSERT INTO TK_SCBHD VALUES ('  104', '   5', 'Casco Bay Realty Trust', '', '', '', '', 0.0, '', day('11/09/1992'), 1, 59.95, 0.0, 59.95); -- 59
INSERT INTO TK_SCBHD VALUES ('  105', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('11/08/1992'), 1, 160.0, 0.0, 160.0);      -- 60
INSERT INTO TK_SCBHD VALUES ('  106', '   7', 'Old Port Bakery', '', '', '', '', 0.0, '', day('10/10/1992'), 1, 89.1, 0.0, 89.1);          -- 89
INSERT INTO TK_SCBHD VALUES ('  107', '   5', 'Casco Bay Realty Trust', '', '', '', '', 0.0, '', day('10/09/1992'), 1, 900.0, 0.0, 900.0); -- 90
INSERT INTO TK_SCBHD VALUES ('  108', '   1', 'Westbrook Marina', '', '', '', '', 0.0, '', day('12/28/1992'), 1, 250.0, 0.0, 0.0);
INSERT INTO TK_SCBHD VALUES ('  109', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('11/23/1992'), 1, 300.0, 0.0, 200.0);
INSERT INTO TK_SCBHD VALUES ('  110', '   3', 'Baxter Farms', '', '', '', '', 0.0, '', day('12/18/1992'), 1, -50.0, 0.0, -50.0);
INSERT INTO TK_SCBHD VALUES ('  111', '   1', 'Westbrook Marina', '', '', '', '', 0.0, '', day('01/08/1993'), 1, 75.0, 0.0, 75.0);
INSERT INTO TK_SCBHD VALUES ('  112', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('10/29/1992'), 1, 80.0, 0.0, 0.0);

-- receipt key (bill and sequence), kind (0 payment, 2 discount), date, amount, reserved, other bill
INSERT INTO TK_SCREC VALUES ('0010800', 0, day('01/10/1993'), 240.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0010801', 2, day('01/10/1993'), 10.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0010900', 0, day('01/07/1993'), 100.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0011200', 0, day('11/28/1992'), 80.0, 0, 0);
