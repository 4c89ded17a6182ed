10 REM *** PC-8001 ｶｽﾞｱﾃ ｹﾞｰﾑ ***
20 WIDTH 40,20:PRINT CHR$(12);:X=INT(RND(1)*50)+1:T=0
30 PRINT "♠♥ 1-50 ﾉ ｶｽﾞ ｦ ｱﾃﾃｸﾀﾞｻｲ ♦♣"
40 INPUT "ｶｽﾞ";G:T=T+1
50 IF G=X THEN 100
60 IF G<X THEN PRINT "ﾓｯﾄ ｵｵｷｲ" ELSE PRINT "ﾓｯﾄ ﾁｲｻｲ"
70 GOTO 40
100 PRINT T;"ｶｲﾃﾞ ｱﾀﾘ!":IF T<=5 THEN PRINT "ｽｺﾞｲ!" ' 5ｶｲ ｲﾅｲ
110 LOCATE 0,10:PRINT "ﾃﾞｨｽｸ ﾉ ﾌｧｲﾙ:":FILES 1
120 P=3.14159:Q#=1234.125#:R=&O17:PRINT P;Q#;R;&HC010
130 END
