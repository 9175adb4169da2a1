.lm 10
.rm 70
.he Minutes
.fo Page #
.op
.pa
Minutes of the meeting held on Tuesday.
Present: all members.
