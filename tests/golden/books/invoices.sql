-- The invoice book. An invoice prints from its bill and the company alone: the company
-- with its address and invoice messages on plain paper (forms type 0), and six unprinted
-- bills, of 0, 19, 20, 3, 15 and 16 lines. The lines of 102, 103, 105 and 106 are
-- "Consulting visit 01" and on: an hour at 10.00 without tax each.
INSERT OR REPLACE INTO COMPANY VALUES ('TK_SC', 'Harbor Light Services', '48 Wharf St', 'Portland', 'ME', '04101',
    'Thank you for your business.', 'Payment is due within 30 days.', 'Past due balances: 1.5% a month.',
    'Questions? Call (207) 555-0100.', 101, 0, '');

-- bill, customer, ship name and address, tax rate, P.O., date, printed, amount, tax, balance
INSERT INTO TK_SCBHD VALUES ('  101', '   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', '04092', 5.5,
    'PO-7', day('12/15/1992'), 0, 0.0, 0.0, 0.0);
INSERT INTO TK_SCBHD VALUES ('  102', '   2', 'Bayside Bakery', '5 Fore St', 'Portland', 'ME', '04101', 5.5,
    '', day('12/18/1992'), 0, 190.0, 0.0, 190.0);
INSERT INTO TK_SCBHD VALUES ('  103', '   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', '04092', 5.5,
    'PO-9', day('12/21/1992'), 0, 200.0, 0.0, 200.0);
INSERT INTO TK_SCBHD VALUES ('  104', '   2', 'Bayside Bakery', '5 Fore St', 'Portland', 'ME', '04101', 5.5,
    'B-1204', day('01/04/1993'), 0, 314.35, 9.35, 314.35);
INSERT INTO TK_SCBHD VALUES ('  105', '   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', '04092', 5.5,
    'PO-11', day('12/28/1992'), 0, 150.0, 0.0, 150.0);
INSERT INTO TK_SCBHD VALUES ('  106', '   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', '04092', 5.5,
    'PO-12', day('12/30/1992'), 0, 160.0, 0.0, 160.0);

-- key (bill and sequence), service, quantity, description, unit, price, tax, extension
INSERT INTO TK_SCBLN
    WITH RECURSIVE visit(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM visit WHERE n < 20),
         bill(number, lines) AS (VALUES (102, 19), (103, 20), (105, 15), (106, 16))
    SELECT printf('%05d%02d', number, n - 1), '100', 1.0, printf('Consulting visit %02d', n), 'HR', 10.0, 0.0, 10.0
    FROM bill JOIN visit ON n <= lines;
INSERT INTO TK_SCBLN VALUES ('0010400', '100', 2.0, 'Consulting', 'HR', 85.0, 9.35, 170.0);
INSERT INTO TK_SCBLN VALUES ('0010401', '100', 3.0, 'Equipment rental', 'DAY', 45.0, 0.0, 135.0);
INSERT INTO TK_SCBLN VALUES ('0010402', '', 0.0, 'Work at the Fore St office', '', 0.0, 0.0, 0.0);
