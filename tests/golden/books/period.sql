-- The period book, for the period 12/01/92 to 12/31/92. Services 100, 120 (a description
-- longer than 22), 250 and 300 (no sales); customers 1, 2 and 5. Bills:
--   101 11/30/92, the day before the period; paid 12/18/92, in it
--   102 12/01/92, the first day: two lines and a text-only line; paid with a discount
--   103 12/31/92, the last day: a ship name of 35 characters; paid in part
--   104 12/15/92, a credit bill (negative tax): 50.00 applied to 105 on 12/22/92, the
--       rest paid out by check on 12/28/92
--   105 12/20/92, taking the credit
--   106 12/08/92, for customer 9, who is not on file; a line of service 410, not on file
--   107 01/04/93, after the period; paid 01/05/93, after it too
-- and a payment of 12/01/92 of bill 99, which is gone. Every bill agrees with its lines
-- and receipts, as the billing screens keep them.
INSERT OR REPLACE INTO COMPANY VALUES ('TK_SC', 'Harbor Light Services', '', 'Springfield', 'IL', '62701',
    '', '', '', '', 108, 0, '');

-- code, description, taxable (the character's code), unit, price, cost
INSERT INTO TK_SCSVC VALUES ('100', 'Consulting', unicode('Y'), 'HR', 85.0, 40.0);
INSERT INTO TK_SCSVC VALUES ('120', 'Equipment rental by the day', unicode('N'), 'DAY', 45.0, 12.5);
INSERT INTO TK_SCSVC VALUES ('250', 'Window cleaning', unicode('Y'), 'EA', 60.0, 22.5);
INSERT INTO TK_SCSVC VALUES ('300', 'Snow removal', unicode('N'), 'EA', 150.0, 90.0);

-- number, name, address, city, state, zip, phone, tax rate, repeat service, its quantity and amount
INSERT INTO TK_SCCUS VALUES ('   1', 'Westbrook Marina', '12 Pier Rd', 'Westbrook', 'ME', '04092', '(207) 555-0101',
    5.5, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   2', 'Casco Bay Realty', '3 Fore St', 'Portland', 'ME', '04101', '(207) 555-0177',
    0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   5', 'Baxter Farms', '480 Route 1', 'Scarborough', 'ME', '04074', '(207) 555-0190',
    6.25, '', 0.0, 0.0);

-- Bills: number, customer, ship name and address, tax rate, P.O., date, printed, amount,
-- tax, balance. Lines: key (bill and sequence), service, quantity, description, unit,
-- price, tax, extension. Receipts: key, kind (0 payment, 1 allocation, 2 discount),
-- date, amount, reserved, other bill.
INSERT INTO TK_SCBHD VALUES ('  101', '   2', 'Casco Bay Realty', '1 Main St', 'Portland', 'ME', '04101', 0.0, 'PO-1',
    day('11/30/1992'), 1, 90.0, 0.0, 0.0);
INSERT INTO TK_SCBLN VALUES ('0010100', '120', 2.0, 'Equipment rental by the day', 'DAY', 45.0, 0.0, 90.0);
INSERT INTO TK_SCREC VALUES ('0010100', 0, day('12/18/1992'), 90.0, 0, 0);

INSERT INTO TK_SCBHD VALUES ('  102', '   1', 'Westbrook Marina', '1 Main St', 'Portland', 'ME', '04101', 5.5, 'PO-1',
    day('12/01/1992'), 1, 224.35, 9.35, 0.0);
INSERT INTO TK_SCBLN VALUES ('0010200', '100', 2.0, 'Consulting', 'HR', 85.0, 9.35, 170.0);
INSERT INTO TK_SCBLN VALUES ('0010201', '120', 1.0, 'Equipment rental by the day', 'DAY', 45.0, 0.0, 45.0);
INSERT INTO TK_SCBLN VALUES ('0010202', '', 0.0, 'Thank you for your business', '', 0.0, 0.0, 0.0);
INSERT INTO TK_SCREC VALUES ('0010200', 0, day('12/10/1992'), 200.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0010201', 2, day('12/10/1992'), 24.35, 0, 0);

INSERT INTO TK_SCBHD VALUES ('  103', '   5', 'Baxter Farms Orchard and Cider Mill', '1 Main St', 'Portland', 'ME', '04101',
    6.25, 'PO-1', day('12/31/1992'), 1, 255.0, 15.0, 155.0);
INSERT INTO TK_SCBLN VALUES ('0010300', '250', 4.0, 'Window cleaning', 'EA', 60.0, 15.0, 240.0);
INSERT INTO TK_SCREC VALUES ('0010300', 0, day('12/31/1992'), 100.0, 0, 0);

INSERT INTO TK_SCBHD VALUES ('  104', '   1', 'Westbrook Marina', '1 Main St', 'Portland', 'ME', '04101', 5.5, 'PO-1',
    day('12/15/1992'), 1, -89.68, -4.68, 0.0);
INSERT INTO TK_SCBLN VALUES ('0010400', '100', -1.0, 'Consulting', 'HR', 85.0, -4.68, -85.0);
INSERT INTO TK_SCREC VALUES ('0010400', 1, day('12/22/1992'), -50.0, 0, 105);
INSERT INTO TK_SCREC VALUES ('0010401', 1, day('12/28/1992'), -39.68, 0, 0);

INSERT INTO TK_SCBHD VALUES ('  105', '   1', 'Westbrook Marina', '1 Main St', 'Portland', 'ME', '04101', 5.5, 'PO-1',
    day('12/20/1992'), 1, 134.51, 7.01, 84.51);
INSERT INTO TK_SCBLN VALUES ('0010500', '100', 1.5, 'Consulting', 'HR', 85.0, 7.01, 127.5);
INSERT INTO TK_SCREC VALUES ('0010500', 1, day('12/22/1992'), 50.0, 0, 104);

INSERT INTO TK_SCBHD VALUES ('  106', '   9', 'Old Port Bakery', '1 Main St', 'Portland', 'ME', '04101', 0.0, 'PO-1',
    day('12/08/1992'), 1, 195.0, 0.0, 100.0);
INSERT INTO TK_SCBLN VALUES ('0010600', '120', 3.0, 'Equipment rental by the day', 'DAY', 45.0, 0.0, 135.0);
INSERT INTO TK_SCBLN VALUES ('0010601', '410', 2.0, 'Gutter repair', 'FT', 30.0, 0.0, 60.0);
INSERT INTO TK_SCREC VALUES ('0010600', 0, day('12/10/1992'), 95.0, 0, 0);

INSERT INTO TK_SCBHD VALUES ('  107', '   2', 'Casco Bay Realty', '1 Main St', 'Portland', 'ME', '04101', 0.0, 'PO-1',
    day('01/04/1993'), 1, 60.0, 0.0, 0.0);
INSERT INTO TK_SCBLN VALUES ('0010700', '250', 1.0, 'Window cleaning', 'EA', 60.0, 0.0, 60.0);
INSERT INTO TK_SCREC VALUES ('0010700', 0, day('01/05/1993'), 60.0, 0, 0);

INSERT INTO TK_SCREC VALUES ('0009900', 0, day('12/01/1992'), 40.0, 0, 0);
