# The statement runner's decoded statements: what a loop learns about its
# statements (skips, variable reads and stores, block jumps) must never
# change what a program does when names, levels, tables or code change
# under it.

=== a variable released and made again inside a loop is read anew
--- file p.prg
i = 0
x = 0
DO WHILE i < 4
  i = i + 1
  IF i = 2
    RELEASE x
    x = "s"
  ENDIF
  IF i = 3
    RELEASE x
  ENDIF
  x = i * 10
  ?? STR(x, 3)
ENDDO
?? "|" + TYPE("x")
--- expect
 10 20 30 40|N

=== a PRIVATE variable of a called program hides the caller's only while it runs
--- file p.prg
n = 1
k = 0
DO WHILE k < 3
  k = k + 1
  DO q
  n = n + 1
  ?? STR(n, 2)
ENDDO
--- file q.prg
PRIVATE n
n = 100
n = n + 1
?? "<" + LTRIM(STR(n)) + ">"
--- expect
<101> 2<101> 3<101> 4

=== a field opened in the loop shadows the variable of its name in reads, not in stores
--- dbf people.dbf
NAME C 10, AGE N 3
Ada|36
--- file p.prg
age = 5
i = 0
DO WHILE i < 3
  i = i + 1
  IF i = 2
    USE people
  ENDIF
  IF i = 3
    USE
  ENDIF
  ?? STR(age, 3)
  age = age + 1
ENDDO
?? "|" + STR(age, 3)
--- expect
  5 36 37| 38

=== counters and comparisons done in place give what the stored sum and the comparison give
--- file p.prg
n = 9999999998
DO WHILE n < 10000000001
  n = n + 1
  ? n
ENDDO
d = 3.25
d = d - 2
? d
k = 5
DO WHILE k > 0.5
  k = k - 2
  ?? k
ENDDO
t = 0.1
DO WHILE t < 3.1
  t = t + 1
ENDDO
? t
ON ERROR ?? " error" + STR(ERROR(), 6)
c = "x"
c = c + 1
? c
s = DATE()
DO WHILE s < 5
  ? "never"
ENDDO
? "end"
--- expect

9999999999
10000000000
 10000000001
        1.25         3         1        -1
        3.1 error 16386
x error 16386
never error 24583
end

=== the type of a variable changes between passes
--- file p.prg
i = 0
DO WHILE i < 4
  i = i + 1
  IF MOD(i, 2) = 0
    v = "t" + STR(i, 1)
  ELSE
    v = i + 0.5
  ENDIF
  ?? TYPE("v") + " "
ENDDO
--- expect
N C N C 

=== long skipped branches with nested loops, EXIT and LOOP, and DO CASE in a loop
--- file p.prg
t = 0
i = 0
DO WHILE .T.
  i = i + 1
  IF i > 6
    EXIT
  ENDIF
  IF MOD(i, 3) = 0
    LOOP
  ENDIF
  IF i > 100
    j = 0
    DO WHILE j < 5
      j = j + 1
      DO WHILE .T.
        EXIT
      ENDDO
    ENDDO
    ?? "never"
  ELSE
    DO CASE
    CASE i = 1
      t = t + 1
    CASE i = 2
      t = t + 10
    OTHERWISE
      t = t + 100
    ENDCASE
  ENDIF
ENDDO
?? STR(t, 4) + STR(i, 2)
--- expect
 211 7

=== errors in decoded statements go to ON ERROR at the statement that failed
--- file p.prg
ON ERROR ?? "[" + LTRIM(STR(ERROR())) + "]"
i = 0
DO WHILE i < 3
  i = i + 1
  x = i + "a"
  ?? STR(i, 1)
  IF nosuch > 1
    ?? "no"
  ENDIF
ENDDO
DO WHILE 1
  ?? "loop"
ENDDO
?? "end"
--- expect
[16386]1[16385]no[24602][24583][16386]loop[24583]end

=== a key run by the statement check that switches SET ECHO on is seen by the next statements
# F2 typed ahead runs its definition at the check of the first statement
# after SET KEY, inside the loop's run of decoded statements.
--- file p.prg
SET KEY -1 TO "SET ECHO ON"
i = 0
DO WHILE i < 2
  i = i + 1
ENDDO
SET ECHO OFF
?? "end"
--- stdin
\eOQ
--- expect

i = 0
DO WHILE i < 2
  i = i + 1
ENDDO
DO WHILE i < 2
  i = i + 1
ENDDO
DO WHILE i < 2
ENDDO
SET ECHO OFFend

=== SET ECHO switched on inside a loop shows the statements from then on
--- file p.prg
i = 0
DO WHILE i < 2
  i = i + 1
  IF i = 2
    SET ECHO ON
  ENDIF
ENDDO
SET ECHO OFF
--- expect

  ENDIF
ENDDO
DO WHILE i < 2
ENDDO
SET ECHO OFF

=== a loop whose code is longer than the code cache runs from paged blocks
--- file p.prg
STORE 0 TO x0, x1, x2, x3
n = 0
DO WHILE n < 3
  n = n + 1
  x0 = x0 + 0 + 0
  x1 = x1 + 1 + 1
  x2 = x2 + 2 + 2
  x3 = x3 + 3 + 3
  x0 = x0 + 4 + 4
  x1 = x1 + 5 + 5
  x2 = x2 + 6 + 6
  x3 = x3 + 0 + 7
  x0 = x0 + 1 + 8
  x1 = x1 + 2 + 9
  x2 = x2 + 3 + 10
  x3 = x3 + 4 + 11
  x0 = x0 + 5 + 12
  x1 = x1 + 6 + 13
  x2 = x2 + 0 + 14
  x3 = x3 + 1 + 15
  x0 = x0 + 2 + 16
  x1 = x1 + 3 + 17
  x2 = x2 + 4 + 18
  x3 = x3 + 5 + 19
  x0 = x0 + 6 + 20
  x1 = x1 + 0 + 21
  x2 = x2 + 1 + 22
  x3 = x3 + 2 + 23
  x0 = x0 + 3 + 24
  x1 = x1 + 4 + 25
  x2 = x2 + 5 + 26
  x3 = x3 + 6 + 27
  x0 = x0 + 0 + 28
  x1 = x1 + 1 + 29
  x2 = x2 + 2 + 30
  x3 = x3 + 3 + 31
  x0 = x0 + 4 + 32
  x1 = x1 + 5 + 33
  x2 = x2 + 6 + 34
  x3 = x3 + 0 + 35
  x0 = x0 + 1 + 36
  x1 = x1 + 2 + 37
  x2 = x2 + 3 + 38
  x3 = x3 + 4 + 39
  x0 = x0 + 5 + 40
  x1 = x1 + 6 + 41
  x2 = x2 + 0 + 42
  x3 = x3 + 1 + 43
  x0 = x0 + 2 + 44
  x1 = x1 + 3 + 45
  x2 = x2 + 4 + 46
  x3 = x3 + 5 + 47
  x0 = x0 + 6 + 48
  x1 = x1 + 0 + 49
  x2 = x2 + 1 + 50
  x3 = x3 + 2 + 51
  x0 = x0 + 3 + 52
  x1 = x1 + 4 + 53
  x2 = x2 + 5 + 54
  x3 = x3 + 6 + 55
  x0 = x0 + 0 + 56
  x1 = x1 + 1 + 57
  x2 = x2 + 2 + 58
  x3 = x3 + 3 + 59
  x0 = x0 + 4 + 60
  x1 = x1 + 5 + 61
  x2 = x2 + 6 + 62
  x3 = x3 + 0 + 63
  x0 = x0 + 1 + 64
  x1 = x1 + 2 + 65
  x2 = x2 + 3 + 66
  x3 = x3 + 4 + 67
  x0 = x0 + 5 + 68
  x1 = x1 + 6 + 69
  x2 = x2 + 0 + 70
  x3 = x3 + 1 + 71
  x0 = x0 + 2 + 72
  x1 = x1 + 3 + 73
  x2 = x2 + 4 + 74
  x3 = x3 + 5 + 75
  x0 = x0 + 6 + 76
  x1 = x1 + 0 + 77
  x2 = x2 + 1 + 78
  x3 = x3 + 2 + 79
  x0 = x0 + 3 + 80
  x1 = x1 + 4 + 81
  x2 = x2 + 5 + 82
  x3 = x3 + 6 + 83
  x0 = x0 + 0 + 84
  x1 = x1 + 1 + 85
  x2 = x2 + 2 + 86
  x3 = x3 + 3 + 87
  x0 = x0 + 4 + 88
  x1 = x1 + 5 + 89
  x2 = x2 + 6 + 90
  x3 = x3 + 0 + 91
  x0 = x0 + 1 + 92
  x1 = x1 + 2 + 93
  x2 = x2 + 3 + 94
  x3 = x3 + 4 + 95
  x0 = x0 + 5 + 96
  x1 = x1 + 6 + 97
  x2 = x2 + 0 + 98
  x3 = x3 + 1 + 99
  x0 = x0 + 2 + 100
  x1 = x1 + 3 + 101
  x2 = x2 + 4 + 102
  x3 = x3 + 5 + 103
  x0 = x0 + 6 + 104
  x1 = x1 + 0 + 105
  x2 = x2 + 1 + 106
  x3 = x3 + 2 + 107
  x0 = x0 + 3 + 108
  x1 = x1 + 4 + 109
  x2 = x2 + 5 + 110
  x3 = x3 + 6 + 111
  x0 = x0 + 0 + 112
  x1 = x1 + 1 + 113
  x2 = x2 + 2 + 114
  x3 = x3 + 3 + 115
  x0 = x0 + 4 + 116
  x1 = x1 + 5 + 117
  x2 = x2 + 6 + 118
  x3 = x3 + 0 + 119
  x0 = x0 + 1 + 120
  x1 = x1 + 2 + 121
  x2 = x2 + 3 + 122
  x3 = x3 + 4 + 123
  x0 = x0 + 5 + 124
  x1 = x1 + 6 + 125
  x2 = x2 + 0 + 126
  x3 = x3 + 1 + 127
  x0 = x0 + 2 + 128
  x1 = x1 + 3 + 129
  x2 = x2 + 4 + 130
  x3 = x3 + 5 + 131
  x0 = x0 + 6 + 132
  x1 = x1 + 0 + 133
  x2 = x2 + 1 + 134
  x3 = x3 + 2 + 135
  x0 = x0 + 3 + 136
  x1 = x1 + 4 + 137
  x2 = x2 + 5 + 138
  x3 = x3 + 6 + 139
  x0 = x0 + 0 + 140
  x1 = x1 + 1 + 141
  x2 = x2 + 2 + 142
  x3 = x3 + 3 + 143
  x0 = x0 + 4 + 144
  x1 = x1 + 5 + 145
  x2 = x2 + 6 + 146
  x3 = x3 + 0 + 147
  x0 = x0 + 1 + 148
  x1 = x1 + 2 + 149
  x2 = x2 + 3 + 150
  x3 = x3 + 4 + 151
  x0 = x0 + 5 + 152
  x1 = x1 + 6 + 153
  x2 = x2 + 0 + 154
  x3 = x3 + 1 + 155
  x0 = x0 + 2 + 156
  x1 = x1 + 3 + 157
  x2 = x2 + 4 + 158
  x3 = x3 + 5 + 159
  x0 = x0 + 6 + 160
  x1 = x1 + 0 + 161
  x2 = x2 + 1 + 162
  x3 = x3 + 2 + 163
  x0 = x0 + 3 + 164
  x1 = x1 + 4 + 165
  x2 = x2 + 5 + 166
  x3 = x3 + 6 + 167
  x0 = x0 + 0 + 168
  x1 = x1 + 1 + 169
  x2 = x2 + 2 + 170
  x3 = x3 + 3 + 171
  x0 = x0 + 4 + 172
  x1 = x1 + 5 + 173
  x2 = x2 + 6 + 174
  x3 = x3 + 0 + 175
  x0 = x0 + 1 + 176
  x1 = x1 + 2 + 177
  x2 = x2 + 3 + 178
  x3 = x3 + 4 + 179
  x0 = x0 + 5 + 180
  x1 = x1 + 6 + 181
  x2 = x2 + 0 + 182
  x3 = x3 + 1 + 183
  x0 = x0 + 2 + 184
  x1 = x1 + 3 + 185
  x2 = x2 + 4 + 186
  x3 = x3 + 5 + 187
  x0 = x0 + 6 + 188
  x1 = x1 + 0 + 189
  x2 = x2 + 1 + 190
  x3 = x3 + 2 + 191
  x0 = x0 + 3 + 192
  x1 = x1 + 4 + 193
  x2 = x2 + 5 + 194
  x3 = x3 + 6 + 195
  x0 = x0 + 0 + 196
  x1 = x1 + 1 + 197
  x2 = x2 + 2 + 198
  x3 = x3 + 3 + 199
  x0 = x0 + 4 + 200
  x1 = x1 + 5 + 201
  x2 = x2 + 6 + 202
  x3 = x3 + 0 + 203
  x0 = x0 + 1 + 204
  x1 = x1 + 2 + 205
  x2 = x2 + 3 + 206
  x3 = x3 + 4 + 207
  x0 = x0 + 5 + 208
  x1 = x1 + 6 + 209
  x2 = x2 + 0 + 210
  x3 = x3 + 1 + 211
  x0 = x0 + 2 + 212
  x1 = x1 + 3 + 213
  x2 = x2 + 4 + 214
  x3 = x3 + 5 + 215
  x0 = x0 + 6 + 216
  x1 = x1 + 0 + 217
  x2 = x2 + 1 + 218
  x3 = x3 + 2 + 219
  x0 = x0 + 3 + 220
  x1 = x1 + 4 + 221
  x2 = x2 + 5 + 222
  x3 = x3 + 6 + 223
  x0 = x0 + 0 + 224
  x1 = x1 + 1 + 225
  x2 = x2 + 2 + 226
  x3 = x3 + 3 + 227
  x0 = x0 + 4 + 228
  x1 = x1 + 5 + 229
  x2 = x2 + 6 + 230
  x3 = x3 + 0 + 231
  x0 = x0 + 1 + 232
  x1 = x1 + 2 + 233
  x2 = x2 + 3 + 234
  x3 = x3 + 4 + 235
  x0 = x0 + 5 + 236
  x1 = x1 + 6 + 237
  x2 = x2 + 0 + 238
  x3 = x3 + 1 + 239
  x0 = x0 + 2 + 240
  x1 = x1 + 3 + 241
  x2 = x2 + 4 + 242
  x3 = x3 + 5 + 243
  x0 = x0 + 6 + 244
  x1 = x1 + 0 + 245
  x2 = x2 + 1 + 246
  x3 = x3 + 2 + 247
  x0 = x0 + 3 + 248
  x1 = x1 + 4 + 249
  x2 = x2 + 5 + 250
  x3 = x3 + 6 + 251
  x0 = x0 + 0 + 252
  x1 = x1 + 1 + 253
  x2 = x2 + 2 + 254
  x3 = x3 + 3 + 255
  x0 = x0 + 4 + 256
  x1 = x1 + 5 + 257
  x2 = x2 + 6 + 258
  x3 = x3 + 0 + 259
  x0 = x0 + 1 + 260
  x1 = x1 + 2 + 261
  x2 = x2 + 3 + 262
  x3 = x3 + 4 + 263
  x0 = x0 + 5 + 264
  x1 = x1 + 6 + 265
  x2 = x2 + 0 + 266
  x3 = x3 + 1 + 267
  x0 = x0 + 2 + 268
  x1 = x1 + 3 + 269
  x2 = x2 + 4 + 270
  x3 = x3 + 5 + 271
  x0 = x0 + 6 + 272
  x1 = x1 + 0 + 273
  x2 = x2 + 1 + 274
  x3 = x3 + 2 + 275
  x0 = x0 + 3 + 276
  x1 = x1 + 4 + 277
  x2 = x2 + 5 + 278
  x3 = x3 + 6 + 279
  x0 = x0 + 0 + 280
  x1 = x1 + 1 + 281
  x2 = x2 + 2 + 282
  x3 = x3 + 3 + 283
  x0 = x0 + 4 + 284
  x1 = x1 + 5 + 285
  x2 = x2 + 6 + 286
  x3 = x3 + 0 + 287
  x0 = x0 + 1 + 288
  x1 = x1 + 2 + 289
  x2 = x2 + 3 + 290
  x3 = x3 + 4 + 291
  x0 = x0 + 5 + 292
  x1 = x1 + 6 + 293
  x2 = x2 + 0 + 294
  x3 = x3 + 1 + 295
  x0 = x0 + 2 + 296
  x1 = x1 + 3 + 297
  x2 = x2 + 4 + 298
  x3 = x3 + 5 + 299
  x0 = x0 + 6 + 300
  x1 = x1 + 0 + 301
  x2 = x2 + 1 + 302
  x3 = x3 + 2 + 303
  x0 = x0 + 3 + 304
  x1 = x1 + 4 + 305
  x2 = x2 + 5 + 306
  x3 = x3 + 6 + 307
  x0 = x0 + 0 + 308
  x1 = x1 + 1 + 309
  x2 = x2 + 2 + 310
  x3 = x3 + 3 + 311
  x0 = x0 + 4 + 312
  x1 = x1 + 5 + 313
  x2 = x2 + 6 + 314
  x3 = x3 + 0 + 315
  x0 = x0 + 1 + 316
  x1 = x1 + 2 + 317
  x2 = x2 + 3 + 318
  x3 = x3 + 4 + 319
  x0 = x0 + 5 + 320
  x1 = x1 + 6 + 321
  x2 = x2 + 0 + 322
  x3 = x3 + 1 + 323
  x0 = x0 + 2 + 324
  x1 = x1 + 3 + 325
  x2 = x2 + 4 + 326
  x3 = x3 + 5 + 327
  x0 = x0 + 6 + 328
  x1 = x1 + 0 + 329
  x2 = x2 + 1 + 330
  x3 = x3 + 2 + 331
  x0 = x0 + 3 + 332
  x1 = x1 + 4 + 333
  x2 = x2 + 5 + 334
  x3 = x3 + 6 + 335
  x0 = x0 + 0 + 336
  x1 = x1 + 1 + 337
  x2 = x2 + 2 + 338
  x3 = x3 + 3 + 339
  x0 = x0 + 4 + 340
  x1 = x1 + 5 + 341
  x2 = x2 + 6 + 342
  x3 = x3 + 0 + 343
  x0 = x0 + 1 + 344
  x1 = x1 + 2 + 345
  x2 = x2 + 3 + 346
  x3 = x3 + 4 + 347
  x0 = x0 + 5 + 348
  x1 = x1 + 6 + 349
  x2 = x2 + 0 + 350
  x3 = x3 + 1 + 351
  x0 = x0 + 2 + 352
  x1 = x1 + 3 + 353
  x2 = x2 + 4 + 354
  x3 = x3 + 5 + 355
  x0 = x0 + 6 + 356
  x1 = x1 + 0 + 357
  x2 = x2 + 1 + 358
  x3 = x3 + 2 + 359
  x0 = x0 + 3 + 360
  x1 = x1 + 4 + 361
  x2 = x2 + 5 + 362
  x3 = x3 + 6 + 363
  x0 = x0 + 0 + 364
  x1 = x1 + 1 + 365
  x2 = x2 + 2 + 366
  x3 = x3 + 3 + 367
  x0 = x0 + 4 + 368
  x1 = x1 + 5 + 369
  x2 = x2 + 6 + 370
  x3 = x3 + 0 + 371
  x0 = x0 + 1 + 372
  x1 = x1 + 2 + 373
  x2 = x2 + 3 + 374
  x3 = x3 + 4 + 375
  x0 = x0 + 5 + 376
  x1 = x1 + 6 + 377
  x2 = x2 + 0 + 378
  x3 = x3 + 1 + 379
  x0 = x0 + 2 + 380
  x1 = x1 + 3 + 381
  x2 = x2 + 4 + 382
  x3 = x3 + 5 + 383
  x0 = x0 + 6 + 384
  x1 = x1 + 0 + 385
  x2 = x2 + 1 + 386
  x3 = x3 + 2 + 387
  x0 = x0 + 3 + 388
  x1 = x1 + 4 + 389
  x2 = x2 + 5 + 390
  x3 = x3 + 6 + 391
  x0 = x0 + 0 + 392
  x1 = x1 + 1 + 393
  x2 = x2 + 2 + 394
  x3 = x3 + 3 + 395
  x0 = x0 + 4 + 396
  x1 = x1 + 5 + 397
  x2 = x2 + 6 + 398
  x3 = x3 + 0 + 399
  x0 = x0 + 1 + 400
  x1 = x1 + 2 + 401
  x2 = x2 + 3 + 402
  x3 = x3 + 4 + 403
  x0 = x0 + 5 + 404
  x1 = x1 + 6 + 405
  x2 = x2 + 0 + 406
  x3 = x3 + 1 + 407
  x0 = x0 + 2 + 408
  x1 = x1 + 3 + 409
  x2 = x2 + 4 + 410
  x3 = x3 + 5 + 411
  x0 = x0 + 6 + 412
  x1 = x1 + 0 + 413
  x2 = x2 + 1 + 414
  x3 = x3 + 2 + 415
  x0 = x0 + 3 + 416
  x1 = x1 + 4 + 417
  x2 = x2 + 5 + 418
  x3 = x3 + 6 + 419
  x0 = x0 + 0 + 420
  x1 = x1 + 1 + 421
  x2 = x2 + 2 + 422
  x3 = x3 + 3 + 423
  x0 = x0 + 4 + 424
  x1 = x1 + 5 + 425
  x2 = x2 + 6 + 426
  x3 = x3 + 0 + 427
  x0 = x0 + 1 + 428
  x1 = x1 + 2 + 429
  x2 = x2 + 3 + 430
  x3 = x3 + 4 + 431
  x0 = x0 + 5 + 432
  x1 = x1 + 6 + 433
  x2 = x2 + 0 + 434
  x3 = x3 + 1 + 435
  x0 = x0 + 2 + 436
  x1 = x1 + 3 + 437
  x2 = x2 + 4 + 438
  x3 = x3 + 5 + 439
  x0 = x0 + 6 + 440
  x1 = x1 + 0 + 441
  x2 = x2 + 1 + 442
  x3 = x3 + 2 + 443
  x0 = x0 + 3 + 444
  x1 = x1 + 4 + 445
  x2 = x2 + 5 + 446
  x3 = x3 + 6 + 447
  x0 = x0 + 0 + 448
  x1 = x1 + 1 + 449
  x2 = x2 + 2 + 450
  x3 = x3 + 3 + 451
  x0 = x0 + 4 + 452
  x1 = x1 + 5 + 453
  x2 = x2 + 6 + 454
  x3 = x3 + 0 + 455
  x0 = x0 + 1 + 456
  x1 = x1 + 2 + 457
  x2 = x2 + 3 + 458
  x3 = x3 + 4 + 459
  x0 = x0 + 5 + 460
  x1 = x1 + 6 + 461
  x2 = x2 + 0 + 462
  x3 = x3 + 1 + 463
  x0 = x0 + 2 + 464
  x1 = x1 + 3 + 465
  x2 = x2 + 4 + 466
  x3 = x3 + 5 + 467
  x0 = x0 + 6 + 468
  x1 = x1 + 0 + 469
  x2 = x2 + 1 + 470
  x3 = x3 + 2 + 471
  x0 = x0 + 3 + 472
  x1 = x1 + 4 + 473
  x2 = x2 + 5 + 474
  x3 = x3 + 6 + 475
  x0 = x0 + 0 + 476
  x1 = x1 + 1 + 477
  x2 = x2 + 2 + 478
  x3 = x3 + 3 + 479
  x0 = x0 + 4 + 480
  x1 = x1 + 5 + 481
  x2 = x2 + 6 + 482
  x3 = x3 + 0 + 483
  x0 = x0 + 1 + 484
  x1 = x1 + 2 + 485
  x2 = x2 + 3 + 486
  x3 = x3 + 4 + 487
  x0 = x0 + 5 + 488
  x1 = x1 + 6 + 489
  x2 = x2 + 0 + 490
  x3 = x3 + 1 + 491
  x0 = x0 + 2 + 492
  x1 = x1 + 3 + 493
  x2 = x2 + 4 + 494
  x3 = x3 + 5 + 495
  x0 = x0 + 6 + 496
  x1 = x1 + 0 + 497
  x2 = x2 + 1 + 498
  x3 = x3 + 2 + 499
ENDDO
?? STR(x0, 7) + STR(x1, 7) + STR(x2, 7) + STR(x3, 7)
--- expect
  94125  94497  94869  95241

=== a CASE after the taken one is not evaluated, in every pass of a loop
--- file p.prg
k = 0
DO WHILE k < 3
  k = k + 1
  DO CASE
  CASE k = 2
    ?? "two"
  CASE k <> 2
    ?? STR(k, 1)
  CASE nosuch > 1
    ?? "never"
  OTHERWISE
    ?? "other"
  ENDCASE
ENDDO
--- expect
1two3
