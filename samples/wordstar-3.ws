.he Letter to Mr. Jones
.fo Page #
.op
.pf on
.cw 12
.pa
Dear Mr. Jones,

Thank you for your letter of theç
fifth. The order will ship next week.
